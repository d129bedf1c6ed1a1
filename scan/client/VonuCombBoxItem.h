#ifndef VONUCOMBBOXITEM_H
#define VONUCOMBBOXITEM_H

#include <QString>
#include <QWidget>

class MyLabel;

// The widget over one row of the profile combo box: remembers the row and
// the profile name and, for a user profile, holds the delete mark.
class VonuCombBoxItem : public QWidget
{
    Q_OBJECT
public:
    VonuCombBoxItem(QWidget* parent, int index, bool deletable);

    void setLabelContent(QString text);
    QString getName() const;
    int getIndex() const;

    MyLabel* deleteLabel = nullptr;
    int index = 0;
    QString name;

signals:
    void deleteThis(VonuCombBoxItem* item);

public slots:
    void deleteThis();
    void itemBeenDelete(int removed);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};

#endif
