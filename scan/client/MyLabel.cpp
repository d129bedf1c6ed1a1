#include "MyLabel.h"

#include <QDebug>
#include <QMouseEvent>

MyLabel::MyLabel(QWidget* parent)
    : QLabel(parent)
{
    setMouseTracking(true);
}

void MyLabel::mousePressEvent(QMouseEvent* event)
{
    qDebug().noquote() << "this btn has been pressed";
    m_pressed = event->button() == Qt::LeftButton;
    emit pressed();
}

void MyLabel::mouseReleaseEvent(QMouseEvent* event)
{
    qDebug().noquote() << "this btn has been Release";
    // A drag from the closed combo box ending here, or a press carried
    // away from the mark, deletes nothing.
    const bool wasPressed = m_pressed && event->button() == Qt::LeftButton;
    m_pressed = false;
    if (wasPressed && rect().contains(event->pos()))
        emit release();
}

void MyLabel::mouseMoveEvent(QMouseEvent* event)
{
    // Let the row below see the motion, so the list still highlights it.
    event->ignore();
}

void MyLabel::hideEvent(QHideEvent* event)
{
    m_pressed = false;
    QLabel::hideEvent(event);
}
