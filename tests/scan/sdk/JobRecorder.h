#pragma once

#include "VonuScanSDK.h"

#include <QObject>
#include <QStringList>

// Records what the engine reports, received queued in the test's thread
// the way the window receives it: "progress N", "page PATH W H",
// "error N", "complete".
class JobRecorder : public QObject
{
    Q_OBJECT

public:
    explicit JobRecorder(VonuScanSDK* engine);

    // StartScan; when it succeeds, the read thread until the job completes
    // (false on time-out). status gets StartScan's result.
    bool run(const tagSettingInfo& info, const QString& base, int* status, int timeoutMs = 20000);
    // Starts the thread only (after a successful StartScan) and waits.
    bool waitForJob(int timeoutMs = 20000);

    QStringList events;
    QStringList pages;       // paths of the page signals, in order
    QStringList stillOpen;   // pages announced while the process still held them open
    int completes = 0;

private slots:
    void onError(int code);
    void onPage(QString path, int width, int height);
    void onProgress(int percent);
    void onComplete();

private:
    VonuScanSDK* m_engine;
};

// A job's settings as the window sends them.
tagSettingInfo jobSettings(int colorMode = 2, int feeder = 0, int resolution = 300);
