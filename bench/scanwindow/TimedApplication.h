#pragma once

#include <QApplication>
#include <QElapsedTimer>

#include <functional>

// A QApplication that times the handling of every event the GUI thread (and
// only that thread) takes from its loop (nested deliveries count towards the
// outer one), so
// the longest stretch the thread was busy can be told.
class TimedApplication : public QApplication
{
public:
    TimedApplication(int &argc, char **argv);

    // Milliseconds since construction.
    double nowMs() const;
    bool notify(QObject *receiver, QEvent *event) override;

    // Called after each outer event with its receiver, type, start and length (ms).
    std::function<void(QObject *, int, double, double)> handled;
    // The GUI thread's CPU time in the last outer event (ms): far below its
    // length, the thread was waiting or not scheduled.
    double lastCpuMs() const { return m_lastCpuMs; }

private:
    QElapsedTimer m_clock;
    int m_depth = 0;
    double m_lastCpuMs = 0;
};
