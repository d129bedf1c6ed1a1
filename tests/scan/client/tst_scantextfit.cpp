// Every caption of the scan window form has room for its catalog text in each
// interface language, with the font that language gets at start-up and the
// application style sheet: a single-line label or button its width, a
// word-wrapped label its height.
#include "KeptHidden.h"
#include "ScanStyleSheet.h"
#include "StartupLanguage.h"
#include "ui_MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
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
        const StartupLanguage language = StartupLanguage::forLanguage(QLocale(locale).language());
        QTranslator catalog;
        QVERIFY(catalog.load(language.catalogs.application));
        QCoreApplication::installTranslator(&catalog);
        const QFont before = QApplication::font();
        QApplication::setFont(language.font);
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

        qApp->setStyleSheet(QString());
        QApplication::setFont(before);
        QCoreApplication::removeTranslator(&catalog);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
        QVERIFY2(checked > 30, qPrintable(QString::number(checked)));
    }
};

QTEST_MAIN(TestScanTextFit)
#include "tst_scantextfit.moc"
