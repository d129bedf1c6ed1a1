#include "Semaphore.h"

#include "DuplexPrompt.h"
#include "FailureStreak.h"
#include "GlobalLogger.h"
#include "GuiUserLookup.h"
#include "IpcOwner.h"

#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <sys/ipc.h>
#include <sys/sem.h>

Semaphore *global_semaphore = nullptr;

namespace {

const int kCreateFlags = IPC_CREAT | IPC_EXCL | 0666;
// Between two tries to make the set while it cannot be had.
const int kRemakePauseMs = 1000;

// Set by SIGTERM; the listener acts on it where it waits, so the handler never
// touches the logger or the set while other code may be using them.
volatile sig_atomic_t g_termRequested = 0;

extern "C" void onTerm(int)
{
    g_termRequested = 1;
}

void installTermHandler()
{
    struct sigaction sa {};
    sa.sa_handler = onTerm;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0; // no SA_RESTART: a blocked wait returns with EINTR
    sigaction(SIGTERM, &sa, nullptr);
}

const char *errorText(int err)
{
    return std::strerror(err);
}

} // namespace

Semaphore::Semaphore(key_t key, int initialValue, bool mustCreate, int retryPauseMs)
    : sem_id(-1), owner(false), m_key(key), m_retryPauseMs(retryPauseMs)
{
    bool refused = false;
    const int err = acquire(initialValue, mustCreate, refused, true);
    // Without a set the listener makes one (remake); only a set that must be
    // new is the caller's to give up on.
    if (err != 0 && refused && mustCreate)
        throw std::runtime_error(std::string("semget failed: ") + errorText(err));
}

int Semaphore::acquire(int initialValue, bool mustCreate, bool &refused, bool verbose)
{
    refused = false;
    // A few rounds: another user may make the set again between the removal
    // and the exclusive creation. Their lines only once: such a user can keep
    // this up for as long as they like.
    for (int round = 0; round < 8; ++round) {
        const bool logRound = verbose && round == 0;
        sem_id = semget(m_key, 1, kCreateFlags);
        const int createErr = errno;
        if (logRound)
            VONU_LOG_DEBUG("sem_id is %d,key = %d \n", sem_id, static_cast<int>(m_key));
        if (sem_id != -1)
            return setInitialValue(initialValue);

        if (logRound)
            VONU_LOG_ERROR("semget failed (key=%d, flags=0x%x): %s", static_cast<int>(m_key), kCreateFlags,
                           errorText(createErr));
        if (createErr != EEXIST) {
            refused = true;
            return createErr;
        }
        int existing = -1;
        struct semid_ds info {};
        switch (findExisting(existing, info)) {
        case FoundSet::Gone:
            continue;
        case FoundSet::Attachable:
            if (mustCreate) {
                refused = true;
                return EEXIST;
            }
            return attachExisting();
        case FoundSet::Foreign:
            if (const int err = removeForeign(existing, info, logRound))
                return err;
            continue;
        }
    }
    refused = true;
    return EEXIST;
}

int Semaphore::setInitialValue(int initialValue)
{
    owner = true;
    if (semctl(sem_id, 0, SETVAL, initialValue) == -1) {
        const int err = errno;
        VONU_LOG_ERROR("semctl SETVAL failed (sem_id=%d): %s", sem_id, errorText(err));
        remove_semaphore();
        VONU_LOG_ERROR("semctl SETVAL failed: %s", errorText(err));
        return err;
    }
    return 0;
}

Semaphore::FoundSet Semaphore::findExisting(int &existing, struct semid_ds &info) const
{
    existing = semget(m_key, 1, 0);
    if (existing == -1 && errno == ENOENT)
        return FoundSet::Gone;
    int statErr = 0;
    if (existing != -1 && semctl(existing, 0, IPC_STAT, &info) == -1)
        statErr = errno;
    if (statErr == EIDRM || statErr == EINVAL)
        return FoundSet::Gone;
    // A set that cannot even be looked at cannot be removed either: the
    // attach tells why.
    if (existing == -1 || statErr != 0 || isOwnIpcObject(info.sem_perm))
        return FoundSet::Attachable;
    return FoundSet::Foreign;
}

int Semaphore::attachExisting()
{
    // This user's set (left by an earlier service) keeps its value.
    sem_id = semget(m_key, 1, 0666);
    const int attachErr = errno;
    VONU_LOG_DEBUG("获取已存在的信号量 sem_id is %d,key = %d\n ", sem_id, static_cast<int>(m_key));
    if (sem_id == -1) {
        VONU_LOG_ERROR("semget failed: %s", errorText(attachErr));
        return attachErr;
    }
    owner = false;
    return 0;
}

int Semaphore::removeForeign(int existing, const struct semid_ds &info, bool logIt)
{
    // Its maker could close it to the posters, or remove it at will.
    if (logIt)
        VONU_LOG_ERROR("semaphore set of another user removed (owner %u, made by %u, mode %o); making it again",
                       unsigned(info.sem_perm.uid), unsigned(info.sem_perm.cuid),
                       unsigned(info.sem_perm.mode & 0777));
    if (semctl(existing, 0, IPC_RMID) == -1 && errno != EIDRM && errno != EINVAL) {
        const int err = errno;
        VONU_LOG_ERROR("semctl IPC_RMID failed");
        return err;
    }
    return 0;
}

bool Semaphore::remake()
{
    FailureStreak failure("duplex semaphore cannot be made", "duplex semaphore made");
    for (bool first = true;; first = false) {
        bool refused = false;
        const int err = acquire(0, false, refused, first);
        if (err == 0) {
            failure.succeeded();
            return true;
        }
        failure.failed(QString::fromLocal8Bit(errorText(err)));
        pause(kRemakePauseMs);
        if (g_termRequested)
            return false;
    }
}

Semaphore::~Semaphore()
{
    remove_semaphore();
    if (global_semaphore == this)
        global_semaphore = nullptr;
}

bool Semaphore::wait()
{
    // Consuming wait: the unit stays taken when the listener ends, so no
    // SEM_UNDO. The short time-out lets a termination request end the wait.
    struct sembuf op {};
    op.sem_num = 0;
    op.sem_op = -1;
    op.sem_flg = 0;
    for (;;) {
        if (g_termRequested) {
            VONU_LOG_DEBUG("wait::sem_id=%d, success=%d", sem_id, 0);
            errno = EINTR;
            return false;
        }
        struct timespec slice {0, 500 * 1000 * 1000};
        if (semtimedop(sem_id, &op, 1, &slice) == 0)
            return true;
        const int err = errno;
        if (err == EAGAIN || (err == EINTR && !g_termRequested))
            continue;
        VONU_LOG_DEBUG("wait::sem_id=%d, success=%d", sem_id, 0);
        errno = err;
        return false;
    }
}

bool Semaphore::giveBack()
{
    struct sembuf op {};
    op.sem_num = 0;
    op.sem_op = 1;
    op.sem_flg = 0;
    if (semop(sem_id, &op, 1) == -1) {
        VONU_LOG_ERROR("Failed to release semaphore: %s", errorText(errno));
        return false;
    }
    return true;
}

void Semaphore::pause(int ms)
{
    for (int waited = 0; waited < ms && !g_termRequested; waited += 100) {
        struct timespec slice {0, 100 * 1000 * 1000};
        nanosleep(&slice, nullptr);
    }
}

void Semaphore::remove_semaphore()
{
    if (sem_id == -1)
        return;
    VONU_LOG_DEBUG("remove_semaphore sem_id is %d", sem_id);
    if (semctl(sem_id, 0, IPC_RMID) == -1)
        VONU_LOG_ERROR("semctl IPC_RMID failed");
    sem_id = -1;
}

void cleanup()
{
    Semaphore *sem = global_semaphore;
    global_semaphore = nullptr;
    delete sem; // removes the set
}

bool Semaphore::waitForPromptEnd() const
{
    RunningProcess now;
    while (m_prompt.pid > 0 && runningProcess(m_prompt.pid, now) && now.startTime == m_prompt.startTime) {
        if (g_termRequested)
            return false;
        struct timespec slice {0, 200 * 1000 * 1000};
        nanosleep(&slice, nullptr);
    }
    return !g_termRequested;
}

int Semaphore::takePending()
{
    for (;;) {
        const int value = semctl(sem_id, 0, GETVAL);
        if (value <= 0)
            return 0;
        struct sembuf op {};
        op.sem_num = 0;
        op.sem_op = static_cast<short>(-value);
        op.sem_flg = IPC_NOWAIT;
        if (semop(sem_id, &op, 1) == 0)
            return value;
        if (errno != EAGAIN && errno != EINTR)
            return 0;
    }
}

void Semaphore::endOnTerm()
{
    if (global_semaphore == this)
        cleanup(); // frees this object; nothing after this may touch it
    else
        remove_semaphore();
}

void Semaphore::semaphore_listener_process()
{
    installTermHandler();
    for (;;) {
        VONU_LOG_DEBUG("Waiting for semaphore...");
        if (!wait()) {
            const int err = errno;
            if (err == EIDRM || err == EINVAL) {
                // Removed under the listener, or not had at the start
                // (another user in the way; the service runs on): posts
                // still come, so the set is made instead of ending here.
                VONU_LOG_ERROR("semop failed: %s; making the set again", errorText(err));
                if (!remake()) {
                    endOnTerm();
                    return;
                }
                continue;
            }
            if (err != EINTR) {
                VONU_LOG_ERROR("semop failed: %s", errorText(err));
                return;
            }
            if (g_termRequested) {
                endOnTerm();
                return;
            }
            continue;
        }
        // One prompt at a time; what was posted while it ran is answered by
        // one more prompt once it has ended.
        for (;;) {
            VONU_LOG_DEBUG("Semaphore received! Launching dialog (async)...");
            if (!run_dialog_async()) {
                VONU_LOG_ERROR("Failed to start dialog");
                giveBack();
                pause(m_retryPauseMs);
                break;
            }
            if (!waitForPromptEnd()) {
                endOnTerm();
                return;
            }
            const int pending = takePending();
            if (pending == 0)
                break;
            VONU_LOG_DEBUG("%d request(s) while the prompt ran: one more prompt", pending);
        }
    }
}

bool Semaphore::run_dialog_async()
{
    installTermHandler();
    const QString program = DuplexPrompt::programPath();
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        VONU_LOG_DEBUG("Error: Program not found at path: %s", program.toUtf8().constData());
        return false;
    }

    QString user = getActiveGuiUser();
    if (user.isEmpty())
        user = getFallbackUser();
    if (user.isEmpty()) {
        user = QStringLiteral("root");
        VONU_LOG_DEBUG("Warning: Using fallback username '%s'", user.toUtf8().constData());
    }
    VONU_LOG_DEBUG("Starting dialog as user: %s", user.toUtf8().constData());

    const QProcessEnvironment env = DuplexPrompt::environmentFor(
        QProcessEnvironment::systemEnvironment(), user, getUidFromUsername(user));
    // Detached: the prompt outlives this call and nobody here waits for it;
    // its standard channels go nowhere so it can never block on them.
    QProcess prompt;
    prompt.setProgram(QStringLiteral("/usr/bin/sudo"));
    prompt.setArguments(DuplexPrompt::sudoArguments(user, env));
    prompt.setProcessEnvironment(env);
    prompt.setStandardInputFile(QProcess::nullDevice());
    prompt.setStandardOutputFile(QProcess::nullDevice());
    prompt.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!prompt.startDetached(&pid)) {
        VONU_LOG_DEBUG("Failed to start: %s", prompt.errorString().toUtf8().constData());
        return false;
    }
    // One that has ended already leaves nothing to wait for.
    RunningProcess started;
    m_prompt = runningProcess(pid, started) ? started : RunningProcess();
    return true;
}
