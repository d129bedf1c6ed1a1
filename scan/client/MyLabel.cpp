#include "MyLabel.h"

#include <QDebug>
#include <QMouseEvent>

MyLabel::MyLabel(QWidget* parent)
    : QLabel(parent)
{
    setMouseTracking(true);
}

void MyLabel::mousePressEvent(QMouseEvent*)
{
    qDebug().noquote() << "this btn has been pressed";
    emit pressed();
}

void MyLabel::mouseReleaseEvent(QMouseEvent*)
{
    qDebug().noquote() << "this btn has been Release";
    emit release();
}

void MyLabel::mouseMoveEvent(QMouseEvent* event)
{
    // Let the row below see the motion, so the list still highlights it.
    event->ignore();
}
