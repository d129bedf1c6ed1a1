/*
 * Serves as the widget over one profile row. It keeps the row number and the profile name, and it
 * turns a release on its delete label into deleteThis(item) for the combo box. Row numbers are
 * kept current through itemBeenDelete.
 */
#include "VonuCombBoxItem.h"

#include <QHBoxLayout>
#include <QMouseEvent>

#include "MyLabel.h"

VonuCombBoxItem::VonuCombBoxItem(QWidget* parent, int index, bool deletable)
    : QWidget(parent)
    , index(index)
{
    setMouseTracking(true);
    auto* layout = new QHBoxLayout(this);
    deleteLabel = new MyLabel(this);
    deleteLabel->setMinimumWidth(20);
    deleteLabel->setMaximumSize(20, 20);
    deleteLabel->setAlignment(Qt::AlignLeft);
    layout->addStretch();
    layout->addWidget(deleteLabel);
    // qOverload<> picks the no-argument slot, which re-emits the signal with this item attached.
    connect(deleteLabel, &MyLabel::release, this, qOverload<>(&VonuCombBoxItem::deleteThis));
    layout->setContentsMargins(0, 0, 20, 0);
    if (!deletable)
        deleteLabel->hide();
}

void VonuCombBoxItem::setLabelContent(QString text)
{
    name = text;
}

QString VonuCombBoxItem::getName() const
{
    return name;
}

int VonuCombBoxItem::getIndex() const
{
    return index;
}

void VonuCombBoxItem::deleteThis()
{
    emit deleteThis(this);
}

void VonuCombBoxItem::itemBeenDelete(int removed)
{
    // Only rows above this one shift it: with items at rows 4 and 5, removing row 4 moves the
    // second to 4, while removing row 5 leaves row 4 as it is.
    if (removed < index)
        --index;
}

void VonuCombBoxItem::mouseMoveEvent(QMouseEvent* event)
{
    // The list underneath tracks the pointer for its hover highlight.
    event->ignore();
}
