#pragma once

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <QWidget>

// The tool tip a pause of the mouse at `at` of the widget brings up (empty
// when none shows within two seconds); the tip is hidden again afterwards.
inline QString toolTipAt(QWidget *widget, const QPoint &at)
{
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    if (!QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000))
        return QString();
    const QString text = QToolTip::text();
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000))
        qWarning("tool tip still shown after hideText");
    return text;
}
