#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class MainWindow;
class ScriptedDialogs;
class StandinFixture;

// Installs the stand-in scanner with the script and writes an empty printer
// list; false (with a warning) when something is missing.
bool prepareScanWindow(StandinFixture &fx, const QString &script);
// prepareScanWindow for several users: the root open to all, scan/ and
// scan/tmp/ as the installer leaves them (1777), the stand-in's call log
// writable by every user.
bool prepareSharedScanWindow(StandinFixture &fx, const QString &script);
// Waits until the first discovery listed the devices and the cover is gone.
bool waitForDevices(MainWindow &window, int expectedDevices);
// prepareScanWindow, then a new window shown into window (so the teardown
// finds it even when the listing fails) and waitForDevices.
bool startScanWindow(StandinFixture &fx, const QString &script, std::unique_ptr<MainWindow> &window,
                     int expectedDevices);
// For the helper programs run as another user: a new window, shown, once
// the first discovery listed the devices; otherwise says so on standard
// error, deletes it and gives null.
MainWindow *showListedWindow(int expectedDevices);
// Calls of the stand-in's log that start with prefix.
int countCalls(const StandinFixture &fx, const QString &prefix);
// The monitor service rewrote its printer list: a time secondsAhead later.
void touchPrinterList(const StandinFixture &fx, int secondsAhead);

// kFeederAndTamsuDevices and a third model, at 100 x 100 pixels a page.
extern const char *const kThreeScanners;
// A feeder device of another family and a Tamsu model without a feeder, which
// scans over HTTPS; pages of 40 x 30 pixels.
extern const char *const kFeederAndTamsuDevices;
// The stand-in's "start" calls, each with the control files it saw.
QStringList startLines(const StandinFixture &fx);
// Clicks Scan and waits for the job's end. The pages of an earlier job go
// first, as after a save: Scan would ask about them.
void scanAndWait(MainWindow &window);

// What every window test program starts from: init gives each test function
// a new stand-in and new dialog answers, and cleanup deletes the window (if
// one was started), the answers and the stand-in, whatever the test left.
class ScanWindowTest : public QObject
{
    Q_OBJECT

public:
    // startWindow waits until that many devices are listed.
    explicit ScanWindowTest(int expectedDevices = 2);
    ~ScanWindowTest() override;

protected slots:
    void init();
    void cleanup();

protected:
    // startScanWindow with the stand-in into m_window.
    bool startWindow(const QString &script);

    // cleanup deletes the window first and the stand-in it ran against last.
    std::unique_ptr<StandinFixture> m_fx;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_window;

private:
    int m_expectedDevices;
};
