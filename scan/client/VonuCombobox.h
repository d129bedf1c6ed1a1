#ifndef VONUCOMBOBOX_H
#define VONUCOMBOBOX_H

#include <QComboBox>

class QListWidget;
class VonuCombBoxItem;

// Profile combo box: four fixed entries, then the user's profiles, each
// with a delete mark in the drop-down list. The owner decides whether a
// profile may go and then calls removeItem.
class VonuCombobox : public QComboBox
{
    Q_OBJECT
public:
    explicit VonuCombobox(QWidget* parent = nullptr);

    void policy_insertItem(int index, const QString& text);
    void policy_add(const QString& name);

    QListWidget* listWidget = nullptr;

signals:
    void removeThisItem(VonuCombBoxItem* item);
    void itemDeleted(int index);

public slots:
    void getItemDeleteSignal(VonuCombBoxItem* item);
    void removeItem(VonuCombBoxItem* item);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void appendRow(VonuCombBoxItem* item, const QString& text);
};

#endif
