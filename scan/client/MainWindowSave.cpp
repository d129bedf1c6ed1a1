// Saving the page list: Save into the save folder, Save as, the folder check.
#include "MainWindow.h"

#include "DialogRequests.h"
#include "Dialogs.h"
#include "SaveFolder.h"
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

// The folder opened when it passes the save folder check and takes files,
// else -1. The save goes through the descriptor, so a folder swapped after
// the check changes nothing.
int openUsableFolder(const QString &folder)
{
    const int fd = SaveFolder::open(folder);
    if (fd >= 0 && !folderTakesFiles(throughDescriptor(fd))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether folder passes the check and takes files (made when missing).
bool usableFolder(const QString &folder)
{
    const int fd = openUsableFolder(folder);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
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
    if (saveDirFd >= 0)
        ::close(saveDirFd);
    saveDirFd = SaveFolder::storedFolderAllowed(folder) ? openUsableFolder(folder) : -1;
    if (saveDirFd >= 0)
        return true;
    const QString fallback = toLocalQString(vonu::get_default_vonu_scan_doucments_directory());
    ui->txt_saveFilePath->setText(fallback);
    saveAdvanceSetting();
    if (fallback != folder && usableFolder(fallback)) {
        showOkBox(QMessageBox::Information, tr("path cant reach"), tr("path cant reach,reset save path"));
    } else {
        // A home in /tmp, say: no folder to fall back on.
        showOkBox(QMessageBox::Warning, errorTitle,
                  tr("Nothing was saved: the save folder %1 cannot be used. It must be a folder of your own "
                     "that you can write, and no other user may write to it or to any folder above it "
                     "(such as /tmp). Please choose another folder.")
                      .arg(fallback));
    }
    return false;
}

QString MainWindow::checkedSaveFolder()
{
    const QString stored = ui->txt_saveFilePath->text();
    if (SaveFolder::storedFolderAllowed(stored) && usableFolder(stored))
        return stored;
    const QString fallback = toLocalQString(vonu::get_default_vonu_scan_doucments_directory());
    return usableFolder(fallback) ? fallback : QString();
}

QString MainWindow::proposedSavePath(const QString &fileName)
{
    const QString folder = checkedSaveFolder();
    return (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + fileName;
}

void MainWindow::chooseSaveDir()
{
    const QString folder = Dialogs::getExistingDirectory(this, tr("select folder"),
                                                         toLocalQString(profile.config.save_directory),
                                                         QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    // Kept in the profile: root's Save would not take it later.
    if (SaveFolder::storedFolderAllowed(folder) && usableFolder(folder)) {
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

bool MainWindow::hasPagesToSave()
{
    if (imageprocess.getImageCount() > 0)
        return true;
    showOkBox(QMessageBox::Information, tr("tip"), tr("There is no page to save. Scan a page first."));
    return false;
}

void MainWindow::on_btn_widget_imageprocess_save_clicked()
{
    // Before the folder check, which may reset the folder for nothing.
    if (!hasPagesToSave())
        return;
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
    // Said before a file is asked for that nothing would be written to.
    if (!hasPagesToSave()) {
        saveAsFinished = true;
        return;
    }
    const QString name = fileNameOfRule();
    if (name.isEmpty()) {
        saveAsFailed = true;
        saveAsFinished = true;
        return;
    }
    // Proposed in a folder that passed the check (none when none did), with
    // the format the pages were scanned for, which the page list writes; the
    // type box may have changed since. What the user picks is used as picked.
    const QString proposed = proposedSavePath(name + imageprocess.saveExtension());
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
