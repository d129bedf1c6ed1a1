// Every caption of the scan window form has room for its catalog text in each
// interface language, with the font that language gets at start-up and the
// application style sheet: a single-line label or button its width, a
// word-wrapped label its height. And the real window against the stand-in
// scanner, panel by panel: every combo box and line edit tall enough for its
// font, every combo entry wide enough or elided with a tool tip, and no
// caption over a control.
#include "ComboTextElide.h"
#include "KeptHidden.h"
#include "MainWindow.h"
#include "ScanStyleSheet.h"
#include "ScanWindowTest.h"
#include "ScriptedDialogs.h"
#include "StandinFixture.h"
#include "StartupLanguage.h"
#include "ToolTipProbe.h"
#include "VonuCombobox.h"
#include "ui_MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QTranslator>
#include <QtTest>

namespace {

// The width the style leaves a button's text.
int textRoom(QAbstractButton *b)
{
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<QCheckBox *>(b))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<QRadioButton *>(b))
        contents = QStyle::SE_RadioButtonContents;
    int room = b->style()->subElementRect(contents, &opt, b).width();
    if (!b->icon().isNull())
        room -= b->iconSize().width() + 4;
    return room;
}

// Where a closed combo box draws its text.
QRect comboTextRoom(const QComboBox *box)
{
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = box->isEditable();
    opt.frame = box->hasFrame();
    opt.subControls = QStyle::SC_All;
    opt.currentText = box->currentText();
    return box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
}

// Where a closed combo box draws its drop-down arrow.
QRect arrowOf(const QComboBox *box)
{
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.subControls = QStyle::SC_All;
    return box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, box);
}

// Where a line edit draws its text (before its own margins).
QRect lineEditTextRoom(const QLineEdit *edit)
{
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QMargins margins = edit->textMargins();
    return edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit).marginsRemoved(margins);
}

// Where a caption's text lands in the window.
QRect captionText(const QLabel *label, const QWidget *window)
{
    const QFontMetrics fm = label->fontMetrics();
    const QRect room = label->contentsRect();
    const QSize size = label->wordWrap()
        ? fm.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, label->text()).size()
        : QSize(fm.horizontalAdvance(label->text()), fm.height());
    const QRect text = QStyle::alignedRect(label->layoutDirection(), label->alignment(), size, room);
    return QRect(label->mapTo(window, text.topLeft()), text.size());
}

// A label paints inside itself only.
QRect captionInWindow(const QLabel *label, const QWidget *window)
{
    const QRect text = captionText(label, window);
    return text.intersected(QRect(label->mapTo(window, QPoint(0, 0)), label->size()));
}

// The digits of a spin box: the glyphs themselves inside the room the line
// edit centres its text line in, clear of the frame.
bool digitsFit(const QLineEdit *edit, const QRect &room)
{
    const QFontMetrics fm = edit->fontMetrics();
    const int line = room.y() + (room.height() - fm.height() + 1) / 2;
    const QRect glyphs = fm.tightBoundingRect(edit->text()).translated(0, line + fm.ascent());
    return glyphs.top() > room.top() && glyphs.bottom() < room.bottom();
}

QRect inWindow(const QWidget *w, const QWidget *window)
{
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

QString nameOf(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

bool isControl(const QWidget *w)
{
    if (qobject_cast<const QLineEdit *>(w))
        return !qobject_cast<const QAbstractSpinBox *>(w->parentWidget());
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QComboBox *>(w)
        || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QSlider *>(w);
}

// What keeps a closed combo box from showing its text whole: a text field
// lower than the font, the arrow off the middle, a fixed entry wider than
// the field; for names (any length) a cut text without an ellipsis or
// without the whole text in the tool tip.
QStringList comboProblems(QComboBox *box, bool names)
{
    QStringList problems;
    const QFontMetrics fm = box->fontMetrics();
    const QRect room = comboTextRoom(box);
    if (room.height() < fm.height())
        problems << QString("%1 text %2 high in %3").arg(nameOf(box)).arg(fm.height()).arg(room.height());
    const QRect arrow = arrowOf(box);
    if (qAbs(arrow.center().y() - box->rect().center().y()) > 1)
        problems << QString("%1 arrow at %2 to %3 of %4").arg(nameOf(box)).arg(arrow.top()).arg(arrow.bottom())
                        .arg(box->height());
    for (int i = 0; i < box->count() && !names; ++i) {
        const int width = fm.horizontalAdvance(box->itemText(i));
        if (width > room.width())
            problems << QString("%1 \"%2\" %3 wide in %4").arg(nameOf(box), box->itemText(i)).arg(width)
                            .arg(room.width());
    }
    const QString whole = box->currentText();
    const QString shown = ComboTextElide::shownText(box);
    if (fm.horizontalAdvance(shown) > room.width())
        problems << QString("%1 shows \"%2\" in %3").arg(nameOf(box), shown).arg(room.width());
    if (shown != whole) {
        if (!shown.endsWith(QChar(0x2026)))
            problems << QString("%1 cut without an ellipsis: \"%2\"").arg(nameOf(box), shown);
        const QString tip = toolTipAt(box, box->rect().center());
        if (tip != Qt::convertFromPlainText(whole, Qt::WhiteSpaceNormal))
            problems << QString("%1 tool tip \"%2\" for \"%3\"").arg(nameOf(box), tip, whole);
    }
    return problems;
}

// A line edit lower than its font's ascent and descent; a spin box's digits
// touching its frame.
QStringList lineEditProblems(QLineEdit *edit)
{
    const QFontMetrics fm = edit->fontMetrics();
    const QRect room = lineEditTextRoom(edit);
    const bool spinBox = qobject_cast<QAbstractSpinBox *>(edit->parentWidget());
    if (spinBox ? digitsFit(edit, room) : room.height() >= fm.height())
        return {};
    return {QString("%1/%2 \"%3\" %4 high in %5")
                .arg(edit->parentWidget()->objectName(), edit->objectName(), edit->text())
                .arg(fm.height())
                .arg(room.height())};
}

// Captions whose painted text lies over a control.
QStringList overlaps(const QList<QWidget *> &shown, const QWidget *window)
{
    QStringList problems;
    for (QWidget *child : shown) {
        auto *label = qobject_cast<QLabel *>(child);
        if (!label || label->text().isEmpty())
            continue;
        const QRect text = captionInWindow(label, window);
        for (QWidget *control : shown) {
            if (isControl(control) && text.intersects(inWindow(control, window)))
                problems << QString("%1 \"%2\" over %3").arg(label->objectName(), label->text(), nameOf(control));
        }
    }
    return problems;
}

// The catalog and application font start-up gives a language, for as long
// as this lives; the style sheet is left to the caller (start-up sets it
// after the window shows) and cleared at the end.
class StartupLook
{
public:
    explicit StartupLook(const QString &locale)
        : m_language(StartupLanguage::forLanguage(QLocale(locale).language())), m_before(QApplication::font())
    {
        m_loaded = m_catalog.load(m_language.catalogs.application);
        QCoreApplication::installTranslator(&m_catalog);
        QApplication::setFont(m_language.font);
    }
    ~StartupLook()
    {
        qApp->setStyleSheet(QString());
        QApplication::setFont(m_before);
        QCoreApplication::removeTranslator(&m_catalog);
    }
    bool loaded() const { return m_loaded; }

private:
    StartupLanguage m_language;
    QFont m_before;
    QTranslator m_catalog;
    bool m_loaded = false;
};

// The real window on the stand-in's one device in a language's start-up
// look, shown as start-up shows it (then the style sheet); torn down with
// this.
class LookedWindow
{
public:
    explicit LookedWindow(const QString &locale) : m_look(locale) {}
    // The window first; the answers, then the stand-in, go after it as members.
    ~LookedWindow() { w.reset(); }
    LookedWindow(const LookedWindow &) = delete;
    LookedWindow &operator=(const LookedWindow &) = delete;

    // False when the catalog did not load or the device was not listed.
    bool show(const QString &device)
    {
        if (!m_look.loaded()
            || !prepareScanWindow(*m_fx, QString("device %1 Vonu \"Vonu VP4108\" feeder\nparameters rgb 100 100\n")
                                             .arg(device)))
            return false;
        w = std::make_unique<MainWindow>();
        w->show();
        qApp->setStyleSheet(ScanStyleSheet::application());
        return waitForDevices(*w, 1);
    }

    std::unique_ptr<MainWindow> w;

private:
    StartupLook m_look;
    std::unique_ptr<StandinFixture> m_fx = std::make_unique<StandinFixture>();
    std::unique_ptr<ScriptedDialogs> m_dialogs = std::make_unique<ScriptedDialogs>();
};

} // namespace

class TestScanTextFit : public QObject
{
    Q_OBJECT

private slots:
    void captionsFit_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("zh_CN") << "zh_CN";
        QTest::newRow("en_US") << "en_US";
        QTest::newRow("ru_RU") << "ru_RU";
    }

    void captionsFit()
    {
        QFETCH(QString, locale);
        StartupLook look(locale);
        QVERIFY(look.loaded());
        qApp->setStyleSheet(ScanStyleSheet::application());

        QMainWindow w;
        Ui_MainWindow ui;
        ui.setupUi(&w);
        // Every panel laid out, as each is when the window shows it.
        for (QWidget *child : w.findChildren<QWidget *>()) {
            if (child->isHidden() && !keptHiddenByWindow(child))
                child->show();
        }
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::sendPostedEvents();

        QStringList cut;
        int checked = 0;
        for (QLabel *label : w.findChildren<QLabel *>()) {
            if (label->text().isEmpty() || keptHiddenByWindow(label))
                continue;
            const QFontMetrics fm = label->fontMetrics();
            const QRect room = label->contentsRect();
            if (label->wordWrap()) {
                const int height =
                    fm.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, label->text()).height();
                if (height > room.height())
                    cut << QString("%1 \"%2\" %3 high in %4").arg(label->objectName(), label->text()).arg(height).arg(room.height());
            } else {
                const int width = fm.horizontalAdvance(label->text());
                if (width > room.width())
                    cut << QString("%1 \"%2\" %3 wide in %4").arg(label->objectName(), label->text()).arg(width).arg(room.width());
            }
            ++checked;
        }
        for (QAbstractButton *button : w.findChildren<QAbstractButton *>()) {
            // The cover's buttons hold a placeholder the window replaces
            // before it shows them, and then it fits them to their texts.
            if (button->text().isEmpty() || button->text() == QLatin1String("PushButton")
                || keptHiddenByWindow(button))
                continue;
            const int width = button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width();
            const int room = textRoom(button);
            if (width > room)
                cut << QString("%1 \"%2\" %3 wide in %4").arg(button->objectName(), button->text()).arg(width).arg(room);
            ++checked;
        }

        // The advanced page's caption in the main page's face, bold.
        const QFontInfo mainCaption(ui.lbl_mainFrameName->font());
        const QFontInfo advancedCaption(ui.lbl_as_Name->font());
        if (advancedCaption.family() != mainCaption.family() || !advancedCaption.bold() || !mainCaption.bold())
            cut << QString("captions in %1%2 and %3%4")
                       .arg(mainCaption.family(), mainCaption.bold() ? " bold" : "", advancedCaption.family(),
                            advancedCaption.bold() ? " bold" : "");

        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
        QVERIFY2(checked > 30, qPrintable(QString::number(checked)));
    }

    void windowTextsFit_data()
    {
        captionsFit_data();
    }

    void windowTextsFit()
    {
        QFETCH(QString, locale);
        LookedWindow window(locale);
        // A device name wider than the scanner box in every language.
        const QString device = "vonu:a-scanner-with-a-long-name-on-usb-001-005";
        QVERIFY(window.show(device));
        MainWindow *w = window.w.get();

        QStringList problems;
        QWidget *const panels[] = {w->ui->widget_mainFrame, w->ui->wgt_advancedSettings, w->ui->widget_imageProcess};
        for (QWidget *panel : panels) {
            for (QWidget *other : panels)
                other->setVisible(other == panel);
            QCoreApplication::processEvents();
            QList<QWidget *> shown{w->ui->cbx_scanners};
            for (QWidget *child : panel->findChildren<QWidget *>()) {
                if (child->isVisibleTo(w) && !keptHiddenByWindow(child))
                    shown << child;
            }
            for (QWidget *child : shown) {
                if (auto *box = qobject_cast<QComboBox *>(child)) {
                    // Names of profiles and devices may be any length.
                    const bool names = box == w->policyCombo || box == w->ui->cbx_scanners;
                    problems << comboProblems(box, names);
                    if (box == w->ui->cbx_scanners && ComboTextElide::shownText(box) == device)
                        problems << QString("the long device name shows whole");
                } else if (auto *edit = qobject_cast<QLineEdit *>(child)) {
                    problems << lineEditProblems(edit);
                }
            }
            problems << overlaps(shown, w);
        }
        problems.removeDuplicates(); // the title bar's box shows on every panel
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
    }

    void keepScanningCoverFits_data()
    {
        captionsFit_data();
    }

    // The offer to go on scanning after a multi-page job: each button wide
    // enough for its text, the layout's gap between two buttons, all inside
    // the frame, and the page count apart from the words around it.
    void keepScanningCoverFits()
    {
        QFETCH(QString, locale);
        LookedWindow window(locale);
        QVERIFY(window.show(QStringLiteral("vonu:usb:1")));
        MainWindow *w = window.w.get();
        QImage page(40, 30, QImage::Format_RGB32);
        page.fill(Qt::white);
        QVERIFY(w->imageprocess.appendImage(&page));
        w->genKeepScaningDialog();
        QWidget *frame = w->ui->cover_frame_center;
        frame->layout()->activate();
        QCoreApplication::processEvents();

        QStringList problems;
        const QString count = w->ui->cover_text_bottom->text();
        if (!QRegularExpression(QStringLiteral("^\\S+ 1 \\S+$")).match(count).hasMatch())
            problems << QString("page count \"%1\"").arg(count);
        for (QLabel *label : {w->ui->cover_text_top, w->ui->cover_text_center, w->ui->cover_text_bottom}) {
            if (label->text().isEmpty())
                continue;
            const QRect room = label->contentsRect();
            const QRect text = label->fontMetrics().boundingRect(QRect(0, 0, label->wordWrap() ? room.width() : 100000, 100000),
                                                                 label->wordWrap() ? int(Qt::TextWordWrap) : 0, label->text());
            if (text.width() > room.width() || text.height() > room.height())
                problems << QString("%1 \"%2\" %3x%4 in %5x%6").arg(label->objectName(), label->text()).arg(text.width())
                                .arg(text.height()).arg(room.width()).arg(room.height());
        }
        QList<QPushButton *> buttons;
        for (QPushButton *b : {w->ui->pb_coverLeft, w->ui->pb_coverBlock, w->ui->pb_coverRight_1, w->ui->pb_coverRight_2}) {
            if (b->isVisibleTo(w))
                buttons << b;
        }
        if (buttons.size() != 3)
            problems << QString("%1 buttons shown").arg(buttons.size());
        const int gap = w->ui->gridLayout->horizontalSpacing();
        const QRect inside = frame->contentsRect();
        for (int i = 0; i < buttons.size(); ++i) {
            QPushButton *b = buttons.at(i);
            const int width = b->fontMetrics().size(Qt::TextShowMnemonic, b->text()).width();
            if (width > textRoom(b))
                problems << QString("%1 \"%2\" %3 wide in %4").arg(nameOf(b), b->text()).arg(width).arg(textRoom(b));
            const QRect at(b->mapTo(frame, QPoint(0, 0)), b->size());
            if (!inside.contains(at))
                problems << QString("%1 at %2,%3 %4x%5 out of the frame").arg(nameOf(b)).arg(at.x()).arg(at.y())
                                .arg(at.width()).arg(at.height());
            if (i == 0)
                continue;
            QPushButton *left = buttons.at(i - 1);
            const int between = b->x() - (left->x() + left->width());
            if (between < qMax(1, gap))
                problems << QString("%1 and %2 %3 apart, the layout's gap is %4")
                                .arg(nameOf(left), nameOf(b)).arg(between).arg(gap);
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
    }
};

QTEST_MAIN(TestScanTextFit)
#include "tst_scantextfit.moc"
