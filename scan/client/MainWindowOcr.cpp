// The OCR action: the selected page recognised on a thread of its own, the
// text then offered for saving. Each run works in a folder of its own that
// only this user can read, removed afterwards, so no other user can read the
// text or plant a link in its place.
#include "MainWindow.h"

#include "DialogRequests.h"
#include "Dialogs.h"
#include "ReplacingFile.h"
#include "ScanPaths.h"
#include "ui_MainWindow.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

namespace {

const char *const kResultName = "ocr.txt";
const char *const kLanguage = "chi_sim";

} // namespace

QString MainWindow::ocrMissingText()
{
    const QString program = vonu::ScanPaths::ocrProgram();
    if (!QFileInfo(program).isExecutable())
        return tr("Text recognition needs the program %1, which is missing. Please install the scanning application again.")
            .arg(program);
    QString version;
    if (!imageprocess.getOCREnable(version))
        return tr("Text recognition needs the program %1, which is missing or does not run. Please install the Debian package %2.")
            .arg(QStringLiteral("tesseract"), QStringLiteral("tesseract-ocr"));
    // An empty list is a program that failed to answer, not missing data.
    const QStringList languages = imageprocess.getOCRSupportLang();
    if (!languages.isEmpty() && !languages.contains(QString::fromLatin1(kLanguage)))
        return tr("Text recognition needs the Simplified Chinese data of the program %1, which is not installed. Please install the Debian package %2.")
            .arg(QStringLiteral("tesseract"), QStringLiteral("tesseract-ocr-chi-sim"));
    return QString();
}

void MainWindow::showOcrFailed(const QString &missing)
{
    showOkBox(QMessageBox::Warning, errorTitle, missing.isEmpty() ? tr("Text recognition failed.") : missing);
}

void MainWindow::explainOcrUnavailable()
{
    const QString missing = ocrMissingText();
    if (missing.isEmpty())
        ui->pb_ocr->setEnabled(true); // installed since the scanner was chosen
    else
        showOcrFailed(missing);
}

void MainWindow::on_pb_ocr_clicked()
{
    if (ocrThread)
        return; // one request at a time
    genDealingDialog();
    ui->cover_widget->show();
    if (selectedPage < 0 || selectedPage >= imageprocess.getImageCount()) {
        ui->cover_widget->hide();
        return;
    }
    QTemporaryDir run(QDir::temp().filePath(QStringLiteral("vonu-ocr-XXXXXX")));
    if (!run.isValid()) {
        ui->cover_widget->hide();
        showOcrFailed();
        return;
    }
    run.setAutoRemove(false); // saveOcr removes it
    ocrRunDir = run.path();
    ocrResult = false;
    // The worker reads this page: nothing may change or free the list until
    // saveOcr, from the mouse, the keyboard or a programmatic click.
    const int page = selectedPage;
    lockForRecognition(true);
    emit sigShowDealingDialog();
    ui->cover_widget->show(); // the busy indication covers the panel until saveOcr

    ocrThread = new QThread(this);
    ocrTimer = new QTimer;
    ocrTimer->setSingleShot(true);
    ocrTimer->setInterval(0);
    ocrTimer->moveToThread(ocrThread);
    connect(ocrThread, &QThread::started, ocrTimer, qOverload<>(&QTimer::start));
    connect(this, &MainWindow::genOCRFinished, ocrTimer, &QObject::deleteLater);
    connect(ocrTimer, &QTimer::timeout, this, [this, page] { genOCRFile(page); }, Qt::DirectConnection);
    // The loop ends with the work, so a wait for the thread ends too.
    connect(this, &MainWindow::genOCRFinished, ocrThread, &QThread::quit, Qt::DirectConnection);
    ocrThread->start(QThread::InheritPriority);
}

void MainWindow::lockForRecognition(bool locked)
{
    setLockReason(LockRecognition, locked);
}

void MainWindow::genOCRFile(int page)
{
    const QString result = QDir(ocrRunDir).filePath(QString::fromLatin1(kResultName));
    ocrResult = imageprocess.ocr(page, result, QString::fromLatin1(kLanguage), false);
    qDebug() << "set OCR success:" << ocrResult;
    // Still on this thread, so the window does not wait for the checks.
    ocrMissing = ocrResult ? QString() : ocrMissingText();
    emit genOCRFinished();
}

void MainWindow::finishOcrThread()
{
    if (!ocrThread)
        return;
    ocrThread->wait();
    delete ocrThread;
    ocrThread = nullptr;
    ocrTimer = nullptr; // deleted on its thread's last events
}

void MainWindow::saveOcr()
{
    // The work has ended: the thread goes before anything else can start one.
    finishOcrThread();
    emit sigHideDealingDialog();
    ui->cover_widget->hide();
    const QString runDir = ocrRunDir;
    ocrRunDir.clear();
    const QString result = QDir(runDir).filePath(QString::fromLatin1(kResultName));

    if (!ocrResult || !QFile::exists(result)) {
        showOcrFailed(ocrMissing);
        QDir(runDir).removeRecursively();
        return;
    }
    const QString name = fileNameOfRule();
    if (!name.isEmpty()) {
        // Never the profile's folder unchecked: every user can write that.
        const QString proposed = proposedSavePath(name + QStringLiteral(".txt"));
        const QString answer =
            Dialogs::getSaveFileName(this, tr("save as"), proposed, QString(), QFileDialog::Options());
        if (!answer.isEmpty()) {
            // The dialog has asked before an existing file is replaced. A new
            // file renamed over the name: a failed write keeps the old one,
            // which also keeps its mode, and a link there is not followed.
            QFile text(result);
            const bool copied = text.open(QIODevice::ReadOnly)
                                && helper::replace_file(QFile::encodeName(answer).toStdString(),
                                                        text.readAll().toStdString());
            if (!copied)
                showSaveUnsuccsessDialog();
        }
    }
    QDir(runDir).removeRecursively();
}
