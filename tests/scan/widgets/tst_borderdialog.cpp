// Border dialog: its form, the rectangle Save reports in page pixels, and
// the single "closed without saving" report at destruction.
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include "AddFunctionDialog.h"
#include "BgWidget.h"
#include "PaintingWidget.h"

class TestBorderDialog : public QObject
{
    Q_OBJECT
private slots:
    void form();
    void saveReportsScaledRectangle_data();
    void saveReportsScaledRectangle();
    void leavingWithoutSaveReportsOnceAtDestruction_data();
    void leavingWithoutSaveReportsOnceAtDestruction();
};

void TestBorderDialog::form()
{
    AddFunctionDialog dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("AddFunctionDialog"));
    // Size, minimum and maximum are all equal, so the dialog cannot be resized.
    QCOMPARE(dialog.size(), QSize(281, 421));
    QCOMPARE(dialog.minimumSize(), QSize(281, 421));
    QCOMPARE(dialog.maximumSize(), QSize(281, 421));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialog"));
    // Both scales start at 1.0, so an untouched dialog reports its border rectangle unchanged.
    QCOMPARE(dialog.scaleX, 1.0);
    QCOMPARE(dialog.scaleY, 1.0);
    QVERIFY(!dialog.saved);

    auto* save = dialog.findChild<QPushButton*>(QStringLiteral("AddFunction_SaveBtn"));
    auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("ADDfunction_CancelBtn"));
    QVERIFY(save && cancel);
    QCOMPARE(save->geometry(), QRect(20, 390, 108, 28));
    QCOMPARE(cancel->geometry(), QRect(150, 390, 108, 28));
    QCOMPARE(save->text(), QStringLiteral("Save"));
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QCOMPARE(save->maximumHeight(), 28);

    QCOMPARE(dialog.bgWidget->parentWidget(), &dialog);
    QCOMPARE(dialog.bgWidget->geometry(), QRect(5, 0, 271, 390));
    QVERIFY(dialog.bgWidget->captionLabel->isHidden());
    QCOMPARE(dialog.bgWidget->sizeLabel->geometry(), QRect(5, 370, 88, 18));
    QVERIFY(!dialog.bgWidget->paintingWidget->isHidden());
    // The default border leaves a 15 px margin on the left, top and right inside the 271 x 390
    // background, and ends at y 336 above the size label at y 370.
    QCOMPARE(dialog.bgWidget->paintingWidget->border.rect, QRect(15, 15, 241, 321));
}

void TestBorderDialog::saveReportsScaledRectangle_data()
{
    QTest::addColumn<QRect>("selection");
    QTest::addColumn<double>("scaleX");
    QTest::addColumn<double>("scaleY");
    QTest::addColumn<QRect>("expected");

    // A null QRect keeps the dialog's own border; the other rows check that Save divides every
    // coordinate by its scale and truncates the result.
    QTest::newRow("initial, unscaled") << QRect() << 1.0 << 1.0 << QRect(15, 15, 241, 321);
    // 15 / (268 / 2480) = 138.8 and so on, each truncated.
    QTest::newRow("A4 page at 300 dpi") << QRect() << 268.0 / 2480 << 371.0 / 3508
                                        << QRect(138, 141, 2230, 3035);
    // 10 / 0.5 = 20, 20 / 0.25 = 80, 100 / 0.5 = 200 and 200 / 0.25 = 800.
    QTest::newRow("set by the owner") << QRect(10, 20, 100, 200) << 0.5 << 0.25
                                      << QRect(20, 80, 200, 800);
}

void TestBorderDialog::saveReportsScaledRectangle()
{
    QFETCH(QRect, selection);
    QFETCH(double, scaleX);
    QFETCH(double, scaleY);
    QFETCH(QRect, expected);

    auto* dialog = new AddFunctionDialog;
    dialog->scaleX = scaleX;
    dialog->scaleY = scaleY;
    // QRect() is null, so the first two rows leave the default border in place.
    if (!selection.isNull()) {
        dialog->bgWidget->paintingWidget->border.rect = selection;
        dialog->bgWidget->paintingWidget->border.setCorner();
    }
    QSignalSpy saved(dialog, &AddFunctionDialog::addFunctionDialogSaved);
    QSignalSpy unsaved(dialog, &AddFunctionDialog::closeWithoutSave);
    auto* save = dialog->findChild<QPushButton*>(QStringLiteral("AddFunction_SaveBtn"));
    // exec blocks, so the click is queued to run once the dialog's own event loop is running;
    // giving `save` as context drops the call if the button is gone.
    QTimer::singleShot(0, save, [save] { QTest::mouseClick(save, Qt::LeftButton); });
    dialog->exec();

    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.at(0).at(0).toRect(), expected);
    QVERIFY(dialog->saved);
    // Save hides the dialog, which ends exec.
    QVERIFY(!dialog->isVisible());
    // Deleting a dialog that was saved must not report closeWithoutSave, and it must not repeat
    // the save report either.
    delete dialog;
    QCOMPARE(unsaved.count(), 0);
    QCOMPARE(saved.count(), 1);
}

void TestBorderDialog::leavingWithoutSaveReportsOnceAtDestruction_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel") << QStringLiteral("cancel");
    QTest::newRow("escape") << QStringLiteral("escape");
    QTest::newRow("close button") << QStringLiteral("close");
}

void TestBorderDialog::leavingWithoutSaveReportsOnceAtDestruction()
{
    QFETCH(QString, how);
    // Created on the heap so the test can check the signals between the end of exec and
    // destruction.
    auto* dialog = new AddFunctionDialog;
    QSignalSpy saved(dialog, &AddFunctionDialog::addFunctionDialogSaved);
    QSignalSpy unsaved(dialog, &AddFunctionDialog::closeWithoutSave);

    // With the dialog as context, the queued close attempt runs inside exec's loop and is dropped
    // if the dialog is already gone.
    QTimer::singleShot(0, dialog, [dialog, how] {
        if (how == QLatin1String("cancel")) {
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("ADDfunction_CancelBtn")),
                              Qt::LeftButton);
        } else if (how == QLatin1String("escape")) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            // The window manager's close request, as the title bar sends it.
            dialog->windowHandle()->close();
        }
    });
    dialog->exec();
    QVERIFY(!dialog->isVisible());
    // Leaving the dialog reports nothing yet; the single report comes only from the destructor.
    QCOMPARE(unsaved.count(), 0);

    delete dialog;
    QCOMPARE(unsaved.count(), 1);
    // The report carries 0 whichever way the dialog was left.
    QCOMPARE(unsaved.at(0).at(0).toInt(), 0);
    QCOMPARE(saved.count(), 0);
}

QTEST_MAIN(TestBorderDialog)
#include "tst_borderdialog.moc"
