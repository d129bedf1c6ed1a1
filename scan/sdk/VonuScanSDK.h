#pragma once

#include "tagSettingInfo.h"

#include <QString>
#include <QThread>

#include <sane/sane.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

// The scanning application's access to scanners: loads the suite's SANE
// backend (scan/sane-vonu-m9t4.so below the install root), lists, opens and
// closes devices, sets the options of a job and starts it; run() then reads
// the job on this thread, writes one raw file per page and reports through
// the four signals (emitted on this thread, so queued to the window).
class VonuScanSDK : public QThread
{
    Q_OBJECT

public:
    explicit VonuScanSDK(QObject* parent = nullptr);
    virtual ~VonuScanSDK();

    // Why the backend is not in use, as far as the engine knows.
    enum BackendFault {
        BackendNotTried,
        BackendInUse,
        BackendMissing,
        BackendUnreadable,
        // A link, no regular file, or a file of another user.
        BackendNotInstalledByAdmin,
        BackendWritableByOthers,
        BackendNotLoadable,
        BackendLacksEntries,
        BackendInitFailed,
    };

    // The backend file below the install root.
    static QString backendPath();
    // Loads and binds the backend, then calls its init; 9 when it cannot be
    // loaded or bound.
    int InitContext();
    BackendFault backendFault() const { return fault; }
    // Appends a record per device. Its strings are the engine's own copies
    // and stay valid as long as the engine lives.
    int GetAllDevice(std::vector<SANE_Device>& devices);
    int OpenDev(SANE_Device device);
    bool IsDevHasADF();
    void CloseDev();
    // Sets the ten options of the job and starts it; the first failing
    // status, or 4 without an open device. The thread is started by the caller.
    int StartScan(tagSettingInfo info, std::string base);
    void CancelScan();

    static long getFileSize(const char* path);
    static FILE* createBMPFile(const char* path, int width, int height);

signals:
    void sigErrCallBack(int errCode);
    void sigPageCompleteBack(QString, int, int);
    void sigPageProgressBack(int);
    void sigJobCompleteBack();

protected:
    void run() override;

private:
    const char* ownCopy(const char* text);

    const SANE_Device** deviceList = nullptr;
    SANE_Handle handle = nullptr;
    std::string pageFileBase;
    void* backendLibrary = nullptr;
    // Every entry was bound and the backend's init succeeded; nothing is
    // called in the backend otherwise.
    bool bound = false;
    BackendFault fault = BackendNotTried;
    // Device strings copied out of the backend's lists (which live only
    // until its next listing); a set, so each text is kept once.
    std::set<std::string> deviceStrings;
};
