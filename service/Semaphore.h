#pragma once

#include "ProcessNames.h"

#include <sys/sem.h>
#include <sys/types.h>

// The duplex semaphore: one System V semaphore that an outside component posts
// once per manual-duplex prompt request. The listener (a forked child of the
// service) runs one prompt at a time: it takes one unit and starts a prompt;
// the units posted while that prompt runs are taken together when it ends
// and answered by one more prompt. Every user may post (0666), so posts can
// never open more than one prompt at once.
class Semaphore
{
public:
    // Creates the set exclusively, or attaches to an existing one of this
    // user unless mustCreate is set; a set of another user is removed and
    // made anew. When neither is possible the object holds no set (id -1),
    // which the listener makes when it starts; with mustCreate it throws
    // std::runtime_error("semget failed: ...") instead. retryPauseMs is the
    // pause after a prompt that could not be started, so a pending request is
    // not retried in a tight loop.
    Semaphore(key_t key, int initialValue, bool mustCreate, int retryPauseMs = 2000);
    ~Semaphore();

    Semaphore(const Semaphore &) = delete;
    Semaphore &operator=(const Semaphore &) = delete;

    // Takes one unit, blocking while there is none. False on failure; errno
    // is EINTR when a termination request ended the wait.
    bool wait();
    // Removes the set (once).
    void remove_semaphore();
    // Starts one prompt, detached, as the graphical user.
    bool run_dialog_async();
    // The listener loop of the duplex child. Returns after SIGTERM (the set
    // is removed then) or when the wait fails for good; a set removed from
    // outside, or not had at the start, is made again.
    void semaphore_listener_process();

    int id() const { return sem_id; }
    bool isOwner() const { return owner; }

private:
    // The set under m_key (see the constructor): 0, or the error; refused
    // when no set could be had. Logs its steps only when verbose.
    int acquire(int initialValue, bool mustCreate, bool &refused, bool verbose);
    // The steps of acquire. A set made now gets its value (0 or the error).
    int setInitialValue(int initialValue);
    // What stands under m_key after the exclusive creation failed: gone
    // meanwhile, one to attach to (this user's, or one that cannot even be
    // looked at: the attach tells why), or another user's (info filled).
    enum class FoundSet { Gone, Attachable, Foreign };
    FoundSet findExisting(int &existing, struct semid_ds &info) const;
    // Attaches to the set under m_key, which keeps its value (0 or the error).
    int attachExisting();
    // Removes another user's set (0 or the error), logged when logIt.
    int removeForeign(int existing, const struct semid_ds &info, bool logIt);
    // Makes the set when the listener has none (removed from outside, or
    // not had at the start), trying every second; false when a termination
    // request came first.
    bool remake();
    bool giveBack();
    // Sleeps ms, less when a termination request comes.
    void pause(int ms);
    // Waits while the prompt started last runs; false when a termination
    // request came first.
    bool waitForPromptEnd() const;
    // Takes every unit posted meanwhile, without waiting; how many.
    int takePending();
    // After SIGTERM: removes the set (and frees this object when it is
    // global_semaphore).
    void endOnTerm();

    int sem_id;
    bool owner;
    key_t m_key;
    int m_retryPauseMs;
    RunningProcess m_prompt;
};

// The service's one semaphore, set by main before the fork.
extern Semaphore *global_semaphore;

// Removes and frees global_semaphore, if any.
void cleanup();
