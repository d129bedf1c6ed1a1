#pragma once

#include <QByteArray>

// The job-cancel request queue (System V, key 20250925), as the outside
// sender uses it.
namespace CancelQueue {

// Sends one request of type 1 naming a queue.
bool send(const QByteArray &queueName);
// Removes the queue, which ends a listener blocked on it.
void remove();
// The 8-byte datagram a network printer receives for a cancel.
QByteArray datagram();

} // namespace CancelQueue
