#pragma once

#include <QObject>

class QModelIndex;
class QTableView;

// Keeps every column of a fixed-size table in sight. Each column is as wide
// as its header and cells want. When they do not all fit, the yielding
// column gives way first, down to an eighth of the room; if that is not
// enough, the widest of the others are cut to one common width. Cut texts
// are elided and show whole in a tool tip, headers as cells. The last column
// takes what the others leave. Refits when the texts or the room change; at
// once when a text no longer fits its column or the room changed, so nothing
// shows cut meanwhile. Lives as a child of the table.
class TableColumnFit : public QObject
{
    Q_OBJECT

public:
    TableColumnFit(QTableView *table, int yieldingColumn);

    // The widths of wanted laid into room as told above.
    static QList<int> fitted(const QList<int> &wanted, int room, int yielding);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textsChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void scheduleFit();
    void fit();
    bool showCutText(QObject *watched, QEvent *event);

    QTableView *m_table;
    int m_yielding;
    bool m_fitPending = false;
};
