/*
 * Turns each of the engine's four signals into one text line in events, so a test can compare a
 * whole job's reports with a single list. Page paths also go to pages, and a page whose file this
 * process still holds open goes to stillOpen. run calls StartScan, and only when it returns 0 does
 * waitForJob start the engine's thread. The event loop then spins until the complete count rises.
 * jobSettings builds the settings that tests pass to StartScan.
 */
#include "JobRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

JobRecorder::JobRecorder(VonuScanSDK* engine)
    : m_engine(engine)
{
    // The default connection type queues emissions from the engine's thread into this thread, so
    // they arrive only while this thread runs its event loop.
    connect(engine, &VonuScanSDK::sigErrCallBack, this, &JobRecorder::onError);
    connect(engine, &VonuScanSDK::sigPageCompleteBack, this, &JobRecorder::onPage);
    connect(engine, &VonuScanSDK::sigPageProgressBack, this, &JobRecorder::onProgress);
    connect(engine, &VonuScanSDK::sigJobCompleteBack, this, &JobRecorder::onComplete);
}

bool JobRecorder::run(const tagSettingInfo& info, const QString& base, int* status, int timeoutMs)
{
    *status = m_engine->StartScan(info, QFile::encodeName(base).toStdString());
    // A non-zero status means the scan never started, so no thread is started; true here means "no
    // time-out", and the caller judges *status.
    if (*status != 0)
        return true;
    return waitForJob(timeoutMs);
}

bool JobRecorder::waitForJob(int timeoutMs)
{
    // A snapshot rather than zero lets one recorder wait for a second job without being satisfied
    // by the first job's complete.
    const int before = completes;
    m_engine->start();
    // qWaitFor processes events while it polls, which is what delivers the queued signals into
    // events meanwhile.
    const bool done = QTest::qWaitFor([&] { return completes > before; }, timeoutMs);
    // The bounded wait lets the thread finish before the caller inspects files, even when the job
    // timed out.
    m_engine->wait(5000);
    QTest::qWait(20); // anything emitted after the job end would show now
    return done;
}

void JobRecorder::onError(int code)
{
    events << QString("error %1").arg(code);
}

void JobRecorder::onPage(QString path, int width, int height)
{
    // Only the file name goes into events, so expectations do not depend on the temporary root; an
    // empty path gives "page  W H" with two spaces.
    events << QString("page %1 %2 %3").arg(QFileInfo(path).fileName()).arg(width).arg(height);
    pages << path;
    // The file must be closed before its page is announced.
    if (!path.isEmpty()) {
        // Each entry under /proc/self/fd is a link to something this process has open; a link
        // resolving to the page's canonical path means the file is still held at announcement
        // time.
        const QString target = QFileInfo(path).canonicalFilePath();
        for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::Files)) {
            if (fd.symLinkTarget() == target)
                stillOpen << path;
        }
    }
}

void JobRecorder::onProgress(int percent)
{
    events << QString("progress %1").arg(percent);
}

void JobRecorder::onComplete()
{
    events << "complete";
    // A counter rather than a flag also lets tests check that a job completed exactly once.
    ++completes;
}

tagSettingInfo jobSettings(int colorMode, int feeder, int resolution)
{
    // Only mode, feeder and resolution vary between callers; the area and the two option values
    // are fixed.
    tagSettingInfo info;
    info.xStart = 0;
    info.yStart = 0;
    info.xEnd = 216;
    info.yEnd = 297;
    info.resolution = resolution;
    info.colorMode = uint8_t(colorMode);
    info.feederEnabled = uint8_t(feeder);
    info.option5Value = 3;
    info.option6Value = 3;
    return info;
}
