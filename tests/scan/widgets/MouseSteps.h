#ifndef MOUSESTEPS_H
#define MOUSESTEPS_H

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

// Mouse events delivered through the application, to the deepest visible
// child under the point, so they propagate (and pass event filters) as
// events from the window system do. While a button is held every event goes
// to the widget that took the press, wherever the pointer is, as with the
// toolkit's implicit grab. Positions are in `top`'s coordinates.
namespace MouseSteps {

inline QPointer<QWidget>& grabber()
{
    static QPointer<QWidget> widget;
    return widget;
}

inline QWidget* send(QWidget* top, QEvent::Type type, const QPoint& pos, Qt::MouseButton button,
                     Qt::MouseButtons buttons)
{
    const bool grabbed = type == QEvent::MouseButtonRelease || (type == QEvent::MouseMove && buttons);
    QWidget* target = grabbed && grabber() ? grabber().data() : top->childAt(pos);
    if (!target)
        target = top;
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
        grabber() = target;
    else if (type == QEvent::MouseButtonRelease)
        grabber() = nullptr;
    QMouseEvent event(type, target->mapFrom(top, pos), top->mapToGlobal(pos), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    return target;
}

inline void press(QWidget* top, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton)
{
    send(top, QEvent::MouseButtonPress, pos, button, button);
}

inline void move(QWidget* top, const QPoint& pos, Qt::MouseButtons held = Qt::NoButton)
{
    send(top, QEvent::MouseMove, pos, Qt::NoButton, held);
}

inline void release(QWidget* top, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton)
{
    send(top, QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
}

// The sequence the toolkit delivers for a double click.
inline void doubleClick(QWidget* top, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton)
{
    press(top, pos, button);
    release(top, pos, button);
    send(top, QEvent::MouseButtonDblClick, pos, button, button);
    release(top, pos, button);
}

} // namespace MouseSteps

#endif
