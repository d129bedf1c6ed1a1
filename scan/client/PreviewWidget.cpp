/*
 * Builds a page thumbnail from a picture label above a number label. The viewer sets its picture
 * and page through addPicLabel; a click or sendSignal announces the widget, and someoneGotClicked,
 * called on every thumbnail with the chosen one, frames only that one in red.
 */
#include "PreviewWidget.h"

#include <QDebug>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

PreviewWidget::PreviewWidget(QWidget* parent)
    : QFrame(parent)
{
    setMouseTracking(true);
    pictureLabel = new QLabel(this);
    numberLabel = new QLabel(this);
    numberLabel->setStyleSheet(QStringLiteral("border:none"));
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    layout->addWidget(pictureLabel);
    // A strut in a vertical layout sets a minimum width, here 50.
    layout->addStrut(50);
    layout->addWidget(numberLabel);
}

void PreviewWidget::showPicture(const QImage& image)
{
    const QPixmap pixmap = QPixmap::fromImage(image);
    pictureLabel->setPixmap(pixmap);
    // Fixed to the pixmap's size so the red border hugs the picture.
    pictureLabel->setMinimumSize(pixmap.size());
    pictureLabel->setMaximumSize(pixmap.size());
}

void PreviewWidget::addPicLabel(QImage image, int index)
{
    showPicture(image);
    // Pages are shown counted from 1.
    numberLabel->setText(QString::number(index + 1));
    numberLabel->setAlignment(Qt::AlignCenter);
    pageIndex = index;
}

void PreviewWidget::sendSignal()
{
    emit iGotClicked(this);
}

void PreviewWidget::someoneGotClicked(PreviewWidget* widget)
{
    if (widget == this) {
        pictureLabel->setStyleSheet(QStringLiteral("border:1px solid red;"));
        selected = true;
        qDebug() << "selected page" << pageIndex << size() << pictureLabel->geometry();
    } else {
        pictureLabel->setStyleSheet(QStringLiteral("border:none;"));
        selected = false;
    }
}

void PreviewWidget::setImage(QImage image, int index)
{
    // setImage reaches every thumbnail; only the one showing that page redraws.
    if (index == pageIndex)
        showPicture(image);
}

void PreviewWidget::setBrightness(int value)
{
    brightness = value;
}

void PreviewWidget::setContract(int value)
{
    contract = value;
}

void PreviewWidget::setJiupian(int value)
{
    jiupian = value;
}

void PreviewWidget::mousePressEvent(QMouseEvent*)
{
    emit iGotClicked(this);
}

void PreviewWidget::mouseDoubleClickEvent(QMouseEvent*)
{
    emit iGotDClicked(pageIndex);
}
