/*
 * Event filter that takes over Paint and ToolTip for non-editable combo boxes whose current text
 * does not fit. optionFor rebuilds the style option from the box's public state, and elided
 * shortens the text to the edit field's width. eventFilter then either paints the control with
 * that text or shows the whole text as a tool tip. install attaches at most one filter per box, as
 * its child, and shownText gives callers the same elided text.
 */
#include "ComboTextElide.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCursor>
#include <QHelpEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTextDocument>
#include <QToolTip>

namespace {

// What QComboBox::initStyleOption gives its painting, as far as it shows
// from outside the box.
QStyleOptionComboBox optionFor(const QComboBox *box)
{
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = box->isEditable();
    opt.frame = box->hasFrame();
    // A focused closed box is drawn selected, as QComboBox does.
    if (box->hasFocus() && !opt.editable)
        opt.state |= QStyle::State_Selected;
    opt.subControls = QStyle::SC_All;
    if (box->underMouse())
        opt.activeSubControls = box->style()->hitTestComplexControl(
            QStyle::CC_ComboBox, &opt, box->mapFromGlobal(QCursor::pos()), box);
    opt.currentText = box->currentText();
    opt.currentIcon = box->itemIcon(box->currentIndex());
    opt.iconSize = box->iconSize();
    // An open popup draws the box pressed.
    if (box->view() && box->view()->isVisible())
        opt.state |= QStyle::State_On;
    return opt;
}

QString elided(const QComboBox *box, const QStyleOptionComboBox &opt)
{
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
    int room = field.width();
    // An icon takes its width plus 4 px from the text: a 120 px field with a 16 px icon leaves 100
    // px.
    if (!opt.currentIcon.isNull())
        room -= opt.iconSize.width() + 4;
    return box->fontMetrics().elidedText(opt.currentText, Qt::ElideRight, room);
}

} // namespace

ComboTextElide::ComboTextElide(QComboBox *box) : QObject(box)
{
    box->installEventFilter(this);
}

void ComboTextElide::install(QComboBox *box)
{
    // Only a direct child counts, so a second install adds no second filter.
    if (!box->findChild<ComboTextElide *>(QString(), Qt::FindDirectChildrenOnly))
        new ComboTextElide(box);
}

QString ComboTextElide::shownText(const QComboBox *box)
{
    // Editable boxes paint through their line edit and are never elided.
    if (box->isEditable() || !box->findChild<ComboTextElide *>(QString(), Qt::FindDirectChildrenOnly))
        return box->currentText();
    return elided(box, optionFor(box));
}

bool ComboTextElide::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QComboBox *>(watched);
    // Every other event, and any event of an editable box, goes on unchanged.
    if (!box || box->isEditable() || (event->type() != QEvent::Paint && event->type() != QEvent::ToolTip))
        return QObject::eventFilter(watched, event);
    QStyleOptionComboBox opt = optionFor(box);
    const QString shown = elided(box, opt);
    // Text that fits keeps the box's own painting and tool tip.
    if (shown == opt.currentText)
        return QObject::eventFilter(watched, event);

    if (event->type() == QEvent::ToolTip) {
        // The text may come from outside (a device or profile name).
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(),
                           Qt::convertFromPlainText(opt.currentText, Qt::WhiteSpaceNormal), box);
        // Returning true keeps the box's own tool tip from replacing this one.
        return true;
    }
    // As QComboBox paints itself, with the shorter text.
    opt.currentText = shown;
    // Painting inside the box's Paint event; the true below stops QComboBox painting over it with
    // the full text.
    QStylePainter painter(box);
    painter.setPen(box->palette().color(QPalette::Text));
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
    return true;
}
