#pragma once

#include "VonuScanSDK.h"

#include <QObject>
#include <QString>
#include <QVector>

// One job through the engine, driven the way the scanning window drives it:
// the engine's signals arrive queued in this thread's event loop.
class ScanJob : public QObject
{
    Q_OBJECT

public:
    struct Page
    {
        QString path;
        int width;
        int height;
        qint64 bytes; // size of the file when its page was announced, -1 when there is none
    };

    explicit ScanJob(VonuScanSDK* engine);

    // StartScan, the read thread, and the event loop until the job ends.
    // The StartScan status; the job's own errors are in errors().
    int run(const tagSettingInfo& info, const QString& base);

    const QVector<Page>& pages() const { return m_pages; }
    const QVector<int>& errors() const { return m_errors; }
    qint64 elapsedMs() const { return m_elapsedMs; }

private slots:
    void onPage(QString path, int width, int height);
    void onError(int code);

private:
    VonuScanSDK* m_engine;
    QVector<Page> m_pages;
    QVector<int> m_errors;
    qint64 m_elapsedMs = 0;
};
