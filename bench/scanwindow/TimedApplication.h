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

private:
    QElapsedTimer m_clock;
    int m_depth = 0;
};
