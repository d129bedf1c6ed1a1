#pragma once

#include <QObject>
#include <QString>

#include <atomic>

// Base of every worker: started and quit flags, a sleep that ends early on
// quit, a directory helper and the USB id lookup.
class UtilThreadBase : public QObject
{
    Q_OBJECT
public:
    explicit UtilThreadBase(QObject *parent = nullptr);
    ~UtilThreadBase() override;

    // Sleeps ms in 500 ms slices; true as soon as quit was requested.
    bool WaitForSleep(int ms);
    bool MakePathExist(QString dir);
    bool GetPrinterVidPid(QString port, int &vid, int &pid);

protected:
    bool m_bStarted;
    std::atomic<bool> m_bQuit;
};
