#include "TableColumnFit.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace {

// The widths of wanted in room, the widest cut to one common width where
// they do not all fit.
QList<int> levelled(const QList<int> &wanted, int room)
{
    int total = 0;
    for (int w : wanted)
        total += w;
    if (total <= room)
        return wanted;
    QList<int> sorted = wanted;
    std::sort(sorted.begin(), sorted.end());
    int rest = std::max(room, 0);
    int cap = 0;
    for (int i = 0; i < sorted.size(); ++i) {
        const int left = sorted.size() - i;
        if (sorted.at(i) * left > rest) {
            cap = rest / left;
            break;
        }
        rest -= sorted.at(i);
    }
    QList<int> widths;
    for (int w : wanted)
        widths << std::min(w, cap);
    return widths;
}

} // namespace

TableColumnFit::TableColumnFit(QTableView *table, int yieldingColumn)
    : QObject(table), m_table(table), m_yielding(yieldingColumn)
{
    QHeaderView *header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    // The last column is given the rest of the room here. The header's own
    // stretch never makes it narrower than its first size, so it would run
    // past the edge, cut without an ellipsis.
    header->setStretchLastSection(false);
    header->setTextElideMode(Qt::ElideRight);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->viewport()->installEventFilter(this);
    header->viewport()->installEventFilter(this);

    QAbstractItemModel *model = table->model();
    connect(model, &QAbstractItemModel::dataChanged, this, &TableColumnFit::textsChanged);
    connect(model, &QAbstractItemModel::headerDataChanged, this, &TableColumnFit::scheduleFit);
    connect(model, &QAbstractItemModel::rowsInserted, this, &TableColumnFit::scheduleFit);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TableColumnFit::scheduleFit);
    connect(model, &QAbstractItemModel::columnsInserted, this, &TableColumnFit::scheduleFit);
    connect(model, &QAbstractItemModel::modelReset, this, &TableColumnFit::scheduleFit);
    connect(model, &QAbstractItemModel::layoutChanged, this, &TableColumnFit::scheduleFit);
    // A vertical scroll bar coming or going changes the room.
    connect(table->verticalScrollBar(), &QScrollBar::rangeChanged, this, &TableColumnFit::scheduleFit);
    fit();
}

QList<int> TableColumnFit::fitted(const QList<int> &wanted, int room, int yielding)
{
    int total = 0;
    for (int w : wanted)
        total += w;
    if (total <= room || yielding < 0 || yielding >= wanted.size())
        return levelled(wanted, room);
    const int floor = std::min(wanted.at(yielding), room / 8);
    const int yielded = std::max(floor, wanted.at(yielding) - (total - room));
    QList<int> others = wanted;
    others.removeAt(yielding);
    QList<int> widths = levelled(others, room - yielded);
    widths.insert(yielding, yielded);
    return widths;
}

void TableColumnFit::textsChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    // A text that no longer fits its column is fitted before anything is
    // painted: the user never sees it cut until a later pass.
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        for (int column = topLeft.column(); column <= bottomRight.column(); ++column) {
            const QModelIndex index = m_table->model()->index(row, column);
            if (m_table->sizeHintForIndex(index).width() > m_table->columnWidth(column)) {
                fit();
                return;
            }
        }
    }
    scheduleFit();
}

void TableColumnFit::scheduleFit()
{
    if (m_fitPending)
        return;
    m_fitPending = true;
    QTimer::singleShot(0, this, [this] {
        m_fitPending = false;
        fit();
    });
}

void TableColumnFit::fit()
{
    QHeaderView *header = m_table->horizontalHeader();
    const int columns = header->count();
    if (columns == 0)
        return;
    // sizeHintForColumn is protected in QTableView, public in its base.
    const QAbstractItemView *view = m_table;
    QList<int> wanted;
    for (int c = 0; c < columns; ++c)
        wanted << std::max(header->sectionSizeHint(c), view->sizeHintForColumn(c));
    const int room = m_table->viewport()->width();
    QList<int> widths = fitted(wanted, room, m_yielding);
    // The last column takes what the others leave.
    int others = 0;
    for (int c = 0; c + 1 < columns; ++c)
        others += widths.at(c);
    widths.last() = std::max(widths.last(), room - others);
    for (int c = 0; c < columns; ++c) {
        if (header->sectionSize(c) != widths.at(c))
            header->resizeSection(c, widths.at(c));
    }
}

bool TableColumnFit::eventFilter(QObject *watched, QEvent *event)
{
    // The room changed (a vertical scroll bar came or went): fit at once, so
    // no column runs past the edge meanwhile.
    if (event->type() == QEvent::Resize && watched == m_table->viewport())
        fit();
    if (event->type() == QEvent::ToolTip && showCutText(watched, event))
        return true;
    return QObject::eventFilter(watched, event);
}

bool TableColumnFit::showCutText(QObject *watched, QEvent *event)
{
    auto *help = static_cast<QHelpEvent *>(event);
    QString text;
    int wanted = 0;
    int shown = 0;
    if (watched == m_table->viewport()) {
        const QModelIndex index = m_table->indexAt(help->pos());
        if (!index.isValid() || index.data(Qt::ToolTipRole).isValid())
            return false;
        text = index.data(Qt::DisplayRole).toString();
        wanted = m_table->sizeHintForIndex(index).width();
        shown = m_table->visualRect(index).width();
    } else {
        QHeaderView *header = m_table->horizontalHeader();
        const int section = header->logicalIndexAt(help->pos());
        if (section < 0 || m_table->model()->headerData(section, Qt::Horizontal, Qt::ToolTipRole).isValid())
            return false;
        text = m_table->model()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
        wanted = header->sectionSizeHint(section);
        shown = header->sectionSize(section);
    }
    if (text.isEmpty() || wanted <= shown)
        return false;
    QToolTip::showText(help->globalPos(), text, qobject_cast<QWidget *>(watched));
    return true;
}
