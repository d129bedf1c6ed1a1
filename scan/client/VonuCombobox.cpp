#include "VonuCombobox.h"

#include <QListWidget>
#include <QTextDocument>

#include "VonuCombBoxItem.h"

VonuCombobox::VonuCombobox(QWidget* parent)
    : QComboBox(parent)
{
    listWidget = new QListWidget(this);
    setModel(listWidget->model());
    setView(listWidget);
    setInsertPolicy(QComboBox::NoInsert);
}

void VonuCombobox::policy_insertItem(int index, const QString& text)
{
    auto* item = new VonuCombBoxItem(this, index, false);
    appendRow(item, text);
}

void VonuCombobox::policy_add(const QString& name)
{
    auto* item = new VonuCombBoxItem(this, count(), true);
    appendRow(item, name);
    connect(item, qOverload<VonuCombBoxItem*>(&VonuCombBoxItem::deleteThis),
            this, &VonuCombobox::getItemDeleteSignal);
    connect(this, &VonuCombobox::itemDeleted, item, &VonuCombBoxItem::itemBeenDelete);
}

void VonuCombobox::appendRow(VonuCombBoxItem* item, const QString& text)
{
    item->setLabelContent(text);
    auto* listItem = new QListWidgetItem(listWidget);
    listItem->setText(item->getName());
    // Profile names come from a file every user can write: show them as
    // the text they are, never as markup.
    item->setToolTip(Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
    item->setAttribute(Qt::WA_AlwaysShowToolTips);
    listWidget->setItemWidget(listItem, item);
}

void VonuCombobox::getItemDeleteSignal(VonuCombBoxItem* item)
{
    emit removeThisItem(item);
}

void VonuCombobox::removeItem(VonuCombBoxItem* item)
{
    if (!item)
        return;
    // Read before the row goes. The row's widget may be the caller (its
    // delete mark's release handler is still on the stack), so it is only
    // freed once control is back in the event loop.
    const int row = item->getIndex();
    hidePopup();
    QComboBox::removeItem(row);
    item->deleteLater();
    emit itemDeleted(row);
}

void VonuCombobox::focusOutEvent(QFocusEvent*)
{
}
