/*
 * Wraps the System V message queue for cancel requests: send creates the queue when it is absent
 * and queues one name, and remove deletes the queue.
 */
#include "CancelQueue.h"

#include <cstring>
#include <sys/ipc.h>
#include <sys/msg.h>

namespace {

const key_t kKey = 20250925;

struct CancelMsg
{
    long mtype;
    char mtext[512];
};

} // namespace

namespace CancelQueue {

bool send(const QByteArray &queueName)
{
    const int queue = msgget(kKey, IPC_CREAT | 0666);
    // The 511-byte cap keeps at least one zero byte at the end of the zeroed 512-byte text, so the
    // name always ends in a terminator.
    if (queue < 0 || queueName.size() > 511)
        return false;
    CancelMsg msg {};
    msg.mtype = 1;
    std::memcpy(msg.mtext, queueName.constData(), static_cast<size_t>(queueName.size()));
    return msgsnd(queue, &msg, sizeof msg.mtext, 0) == 0;
}

void remove()
{
    const int queue = msgget(kKey, 0);
    if (queue >= 0)
        msgctl(queue, IPC_RMID, nullptr);
}

QByteArray datagram()
{
    return QByteArray::fromHex("A1340000" "0000F903");
}

} // namespace CancelQueue
