/*
 * Runs one scan job to its end and keeps what it reported: run starts the engine and spins a local
 * event loop until the job-complete signal quits it, while onPage and onError, connected in the
 * constructor, collect pages and error codes delivered during that loop.
 */
#include "ScanJob.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

ScanJob::ScanJob(VonuScanSDK* engine)
    : m_engine(engine)
{
    connect(engine, &VonuScanSDK::sigPageCompleteBack, this, &ScanJob::onPage);
    connect(engine, &VonuScanSDK::sigErrCallBack, this, &ScanJob::onError);
}

int ScanJob::run(const tagSettingInfo& info, const QString& base)
{
    QElapsedTimer timer;
    timer.start();
    const int status = m_engine->StartScan(info, QFile::encodeName(base).toStdString());
    if (status != 0) {
        m_engine->CancelScan();
        m_elapsedMs = timer.elapsed();
        return status;
    }
    QEventLoop loop;
    connect(m_engine, &VonuScanSDK::sigJobCompleteBack, &loop, &QEventLoop::quit);
    m_engine->start();
    loop.exec();
    m_engine->wait();
    m_elapsedMs = timer.elapsed();
    // The window ends the backend's operation after every job.
    m_engine->CancelScan();
    return 0;
}

void ScanJob::onPage(QString path, int width, int height)
{
    const QFileInfo file(path);
    // An empty path, or one that is not a regular file, gives bytes -1.
    m_pages.append({path, width, height, !path.isEmpty() && file.isFile() ? file.size() : -1});
}

void ScanJob::onError(int code)
{
    m_errors.append(code);
}
