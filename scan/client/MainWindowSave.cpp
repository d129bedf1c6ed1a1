// Saving the page list: Save into the save folder, Save as, the folder check.
#include "MainWindow.h"

#include "DialogRequests.h"
#include "Dialogs.h"
#include "policy_functions.h"
#include "ui_MainWindow.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder opened when it is one this user owns, else -1. The owner is
// checked on the descriptor and the save goes through it, so a parent
// folder swapped after the check changes nothing: the folder comes from the
// shared profile, and a folder of another user could hold planted links.
int openOwnFolder(const QString &folder)
{
    if (folder.isEmpty())
        return -1;
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    struct stat info;
    if (fd >= 0 && (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid())) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QString throughDescriptor(int fd)
{
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

// Whether a file can be made in the folder: a fresh file of a unique name,
// removed at once, so no file of the user's is ever opened or removed.
bool folderTakesFiles(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".vonu-write-test-XXXXXX")));
    return probe.open();
}

// A folder of this user that takes files.
bool usableFolder(const QString &folder)
{
    const int fd = openOwnFolder(folder);
    const bool usable = fd >= 0 && folderTakesFiles(throughDescriptor(fd));
    if (fd >= 0)
        ::close(fd);
    return usable;
}

// The page list adds "_color", "_gray" or "_mono" and a page number to the
// name; a chosen name that already ends so loses that ending. Only the file
// name is looked at: folder names stay as they are.
QString withoutVariantSuffix(const QString &path)
{
    static const QRegularExpression suffix(QStringLiteral("_(color|gray|mono)(_[0-9]+)?$"));
    const QFileInfo info(path);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    QString base = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    base.remove(suffix);
    if (base.isEmpty())
        return path;
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return path.left(slash + 1) + base + ext;
}

} // namespace

QString MainWindow::fileNameOfRule()
{
    const QString rule = ui->txt_saveFlieName->text();
    // The rule comes from the shared profile: it names a file in the save
    // folder, never a path elsewhere.
    if (rule.trimmed().isEmpty() || rule.contains(QLatin1Char('/')) || rule.contains(QStringLiteral(".."))) {
        showOkBox(QMessageBox::Warning, errorTitle,
                tr("The file name rule may not be empty or hold \"/\" or \"..\": nothing was saved."));
        return QString();
    }
    QString name = rule;
    name.replace(QStringLiteral("%datetime%"),
                 QDateTime::currentDateTime().toString(QStringLiteral("yy-MM-dd-HH-mm-ss")));
    return name;
}

bool MainWindow::verifySaveDir()
{
    const QString folder = ui->txt_saveFilePath->text();
    chmodDirTo777(folder);
    if (saveDirFd >= 0)
        ::close(saveDirFd);
    saveDirFd = openOwnFolder(folder);
    if (saveDirFd >= 0 && folderTakesFiles(throughDescriptor(saveDirFd)))
        return true;
    if (saveDirFd >= 0)
        ::close(saveDirFd);
    saveDirFd = -1;
    ui->txt_saveFilePath->setText(toLocalQString(vonu::get_default_vonu_scan_doucments_directory()));
    saveAdvanceSetting();
    showOkBox(QMessageBox::Information, tr("path cant reach"), tr("path cant reach,reset save path"));
    return false;
}

void MainWindow::chooseSaveDir()
{
    const QString folder = Dialogs::getExistingDirectory(this, tr("select folder"),
                                                         toLocalQString(profile.config.save_directory),
                                                         QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    if (usableFolder(folder)) {
        ui->txt_saveFilePath->setText(folder);
        return;
    }
    showOkBox(QMessageBox::Information, tr("path cant reach"), tr("path cant reach"));
}

bool MainWindow::replaceAllowed(const QString &path, const QString &asked)
{
    QStringList existing;
    for (const QString &name : imageprocess.saveNames(path)) {
        struct stat info;
        // A link, even a dangling one, is there too.
        if (name != asked && ::lstat(QFile::encodeName(name).constData(), &info) == 0)
            existing << QFileInfo(name).fileName();
    }
    if (existing.isEmpty())
        return true;
    const int shown = 8;
    if (existing.size() > shown) {
        existing.erase(existing.begin() + shown, existing.end());
        existing << QStringLiteral("...");
    }
    return askYesNo(QMessageBox::Question, tr(" "),
                    tr("These files already exist and will be replaced:\n%1\nReplace them?")
                        .arg(existing.join(QLatin1Char('\n'))));
}

void MainWindow::showSaveFinishDialog()
{
    showOkBox(QMessageBox::Information, tr("Save Finish"), tr("save Finished"));
}

void MainWindow::showSaveUnsuccsessDialog()
{
    showOkBox(QMessageBox::Warning, errorTitle, tr("save unFinished"));
}

void MainWindow::on_btn_widget_imageprocess_save_clicked()
{
    if (!verifySaveDir()) {
        chooseSaveDir();
        saveAdvanceSetting();
        return;
    }
    const QString name = fileNameOfRule();
    // Written relative to the folder verifySaveDir() checked.
    const QString path = throughDescriptor(saveDirFd) + QLatin1Char('/') + name;
    if (name.isEmpty() || !replaceAllowed(path, QString())) {
        ::close(saveDirFd);
        saveDirFd = -1;
        return;
    }
    emit sigShowDealingDialog();
    const bool saved = imageprocess.save(path);
    emit sigHideDealingDialog();
    ::close(saveDirFd);
    saveDirFd = -1;
    if (!saved) {
        // The pages stay, so the user can pick another folder and try again.
        showSaveUnsuccsessDialog();
        return;
    }
    showSaveFinishDialog();
    initUIData();
    ui->widget_mainFrame->show();
    ui->widget_imageProcess->hide();
}

void MainWindow::on_btn_widget_imageprocess_saveAs_clicked()
{
    saveAsFinished = false;
    saveAsFailed = false;
    const QString name = fileNameOfRule();
    if (name.isEmpty()) {
        saveAsFailed = true;
        saveAsFinished = true;
        return;
    }
    // The format the pages were scanned for, which the page list writes; the
    // type box may have changed since.
    const QString proposed = ui->txt_saveFilePath->text() + QLatin1Char('/') + name + imageprocess.saveExtension();
    QString answer = Dialogs::getSaveFileName(this, tr("save as"), proposed, QString(), QFileDialog::Options());
    if (answer.isEmpty()) {
        saveAsFinished = true;
        return;
    }
    // The dialog has asked about the chosen name itself.
    const QString asked = answer;
    answer = withoutVariantSuffix(answer);
    if (!replaceAllowed(answer, asked)) {
        // Nothing written: the pages stay, and a close waits for them.
        saveAsFailed = true;
        saveAsFinished = true;
        return;
    }
    emit sigShowDealingDialog();
    const bool saved = imageprocess.save(answer);
    emit sigHideDealingDialog();
    saveAsFailed = !saved;
    saveAsFinished = true;
    if (!saved) {
        showSaveUnsuccsessDialog();
        return;
    }
    showSaveFinishDialog();
    initUIData();
    ui->widget_imageProcess->hide();
    ui->widget_mainFrame->show();
}
