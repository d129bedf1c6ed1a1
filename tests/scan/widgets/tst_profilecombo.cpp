// Profile combo box: fixed and user rows, deletion through the delete mark
// with the owner's consent, renumbering, hover and tool tips.
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSignalSpy>
#include <QTextDocument>
#include <QtTest>

#include "MouseSteps.h"
#include "MyLabel.h"
#include "VonuCombBoxItem.h"
#include "VonuCombobox.h"

namespace {

// Returns the widget the combo set on the given row of its list, or null when that row holds no
// VonuCombBoxItem; callers check it with QVERIFY or use it only on rows they know exist.
VonuCombBoxItem* rowWidget(VonuCombobox& combo, int row)
{
    return qobject_cast<VonuCombBoxItem*>(combo.listWidget->itemWidget(combo.listWidget->item(row)));
}

// Collects every item text in row order, so a whole row list can be checked with one QCOMPARE; for
// the combo built by init() it gives the four fixed names followed by four, five and six.
QStringList texts(const VonuCombobox& combo)
{
    QStringList out;
    for (int i = 0; i < combo.count(); ++i)
        out << combo.itemText(i);
    return out;
}

// Press and release on the row's delete mark, as the user does.
void clickDeleteMark(VonuCombBoxItem* item)
{
    // (5, 5) lies inside the mark, which on user rows is at most 20 by 20 as rows() checks.
    const QPoint centre(5, 5);
    // The press alone asks for nothing (see pressAloneDeletesNothing); the release on the same
    // mark is what raises the request.
    MouseSteps::press(item->deleteLabel, centre);
    MouseSteps::release(item->deleteLabel, centre);
}

} // namespace

// Each test function works on a fresh combo made by init() and destroyed by cleanup(): rows 0 to 3
// are fixed entries whose delete mark is hidden, rows 4 to 6 are user profiles.
class TestProfileCombo : public QObject
{
    Q_OBJECT
private slots:
    // The registration lets QSignalSpy keep a VonuCombBoxItem* argument in a QVariant, so
    // deleteRenumbersLaterRows can read it back with value<VonuCombBoxItem*>().
    void initTestCase() { qRegisterMetaType<VonuCombBoxItem*>(); }
    void init();
    void cleanup();
    void rows();
    void pressAloneDeletesNothing();
    void releaseWithoutPressOnMarkDeletesNothing_data();
    void releaseWithoutPressOnMarkDeletesNothing();
    void deleteRenumbersLaterRows();
    void deleteLastUserEntry();
    void refusingOwnerChangesNothing();
    void fixedEntriesNeverAskForDeletion();
    void hoverOverRowWidgetHighlightsRow();
    void focusOutLeavesEditFieldAlone();
    void toolTipShowsNamesAsText_data();
    void toolTipShowsNamesAsText();

private:
    // The owner's side: remove the profile, then the row, then select row 0.
    void acceptDeletions()
    {
        // The combo is the context object, so the lambda is dropped with it in cleanup(); tests
        // that skip this call see the request emitted but no row removed.
        connect(combo, &VonuCombobox::removeThisItem, combo, [this](VonuCombBoxItem* item) {
            combo->removeItem(item);
            combo->setCurrentIndex(0);
        });
    }

    VonuCombobox* combo = nullptr;
};

void TestProfileCombo::init()
{
    combo = new VonuCombobox;
    // The fixed rows go in with policy_insertItem at explicit indexes 0 to 3 and the user rows are
    // appended after them with policy_add, the split rows() checks through the delete mark.
    const QStringList fixed{ "Last used", "Picture", "Document", "Add Profile" };
    for (int i = 0; i < fixed.size(); ++i)
        combo->policy_insertItem(i, fixed.at(i));
    combo->policy_add(QStringLiteral("four"));
    combo->policy_add(QStringLiteral("five"));
    combo->policy_add(QStringLiteral("six"));
    // Mouse steps and the popup need a shown, exposed window, so init() waits for exposure before
    // any test runs.
    combo->resize(200, 24);
    combo->show();
    QVERIFY(QTest::qWaitForWindowExposed(combo));
}

void TestProfileCombo::cleanup()
{
    delete combo;
    combo = nullptr;
}

void TestProfileCombo::rows()
{
    // The combo uses its own listWidget as the popup view, so the row widgets found through
    // listWidget are the ones the user sees.
    QCOMPARE(combo->view(), combo->listWidget);
    QCOMPARE(combo->model(), combo->listWidget->model());
    QCOMPARE(combo->insertPolicy(), QComboBox::NoInsert);
    QCOMPARE(texts(*combo), (QStringList{ "Last used", "Picture", "Document", "Add Profile", "four", "five", "six" }));
    // Every row carries its own index and name, only rows 4 to 6 show the delete mark, and every
    // row has the attribute that shows tool tips even in an inactive window.
    for (int row = 0; row < 7; ++row) {
        VonuCombBoxItem* item = rowWidget(*combo, row);
        QVERIFY(item);
        QCOMPARE(item->getIndex(), row);
        QCOMPARE(item->getName(), combo->itemText(row));
        QCOMPARE(item->deleteLabel->isHidden(), row < 4);
        QVERIFY(item->testAttribute(Qt::WA_AlwaysShowToolTips));
    }
    VonuCombBoxItem* user = rowWidget(*combo, 4);
    QCOMPARE(user->deleteLabel->minimumWidth(), 20);
    QCOMPARE(user->deleteLabel->maximumSize(), QSize(20, 20));
    QCOMPARE(user->layout()->contentsMargins(), QMargins(0, 0, 20, 0));
}

void TestProfileCombo::pressAloneDeletesNothing()
{
    acceptDeletions();
    QSignalSpy asked(combo, &VonuCombobox::removeThisItem);
    VonuCombBoxItem* five = rowWidget(*combo, 5);
    // MyLabel::pressed shows that the press reached the mark, so the zero request count below is
    // not a missed event.
    QSignalSpy pressed(five->deleteLabel, &MyLabel::pressed);
    MouseSteps::press(five->deleteLabel, QPoint(5, 5));
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(asked.count(), 0);
    QCOMPARE(combo->count(), 7);
}

void TestProfileCombo::releaseWithoutPressOnMarkDeletesNothing_data()
{
    // pressOnMark says whether the press lands on the mark; releaseAt is in the mark's own
    // coordinates.
    QTest::addColumn<bool>("pressOnMark");
    QTest::addColumn<QPoint>("releaseAt");
    // A press elsewhere (the closed combo box) dragged onto the mark.
    QTest::newRow("release only") << false << QPoint(5, 5);
    // A press on the mark carried far away before the release.
    QTest::newRow("carried away") << true << QPoint(305, 5);
    // The mark is at most 20 pixels wide, so its pixels run from 0 to 19 and x = 20 is the first
    // column past it.
    QTest::newRow("just outside") << true << QPoint(20, 5);
}

void TestProfileCombo::releaseWithoutPressOnMarkDeletesNothing()
{
    QFETCH(bool, pressOnMark);
    QFETCH(QPoint, releaseAt);
    acceptDeletions();
    QSignalSpy asked(combo, &VonuCombobox::removeThisItem);
    MyLabel* mark = rowWidget(*combo, 5)->deleteLabel;
    if (pressOnMark) {
        MouseSteps::press(mark, QPoint(5, 5));
        // The move carries the left button, as a drag does, so the mark sees the pointer leave
        // before the release.
        MouseSteps::move(mark, releaseAt, Qt::LeftButton);
    }
    // As the toolkit delivers it: to the mark, in the mark's coordinates.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(releaseAt), mark->mapToGlobal(releaseAt),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // Sent straight to the mark, so the mark gets the release even when releaseAt lies outside it.
    QApplication::sendEvent(mark, &release);
    QCOMPARE(asked.count(), 0);
    QCOMPARE(combo->count(), 7);
    // A click on the mark afterwards still deletes.
    clickDeleteMark(rowWidget(*combo, 5));
    // The stray release left nothing behind that blocks or doubles the next real click: one
    // request, one row gone.
    QCOMPARE(asked.count(), 1);
    QCOMPARE(combo->count(), 6);
}

void TestProfileCombo::deleteRenumbersLaterRows()
{
    acceptDeletions();
    QSignalSpy asked(combo, &VonuCombobox::removeThisItem);
    QSignalSpy deleted(combo, &VonuCombobox::itemDeleted);
    // QPointer turns null when the widget is destroyed, which tells the test both that the row
    // widget outlived the handler and when it went away.
    QPointer<VonuCombBoxItem> five = rowWidget(*combo, 5);
    VonuCombBoxItem* six = rowWidget(*combo, 6);

    // The owner removes the row from inside the mark's release handler;
    // the row widget must outlive that handler (ASan watches this).
    clickDeleteMark(five);
    QCOMPARE(asked.count(), 1);
    // The request carries the very widget that was clicked, which the owner passes back to
    // removeItem.
    QCOMPARE(asked.at(0).at(0).value<VonuCombBoxItem*>(), five.data());
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(deleted.at(0).at(0).toInt(), 5);
    QCOMPARE(texts(*combo), (QStringList{ "Last used", "Picture", "Document", "Add Profile", "four", "six" }));
    // Rows before the removed one keep their index and each later row moves down one, so six goes
    // from 6 to 5 and now sits at row 5.
    QCOMPARE(rowWidget(*combo, 4)->getIndex(), 4);
    QCOMPARE(six->getIndex(), 5);
    QCOMPARE(rowWidget(*combo, 5), six);
    QCOMPARE(combo->currentIndex(), 0);
    // The removed widget still exists after the click and is gone only once deferred deletes are
    // delivered.
    QVERIFY(five);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!five);

    // The former row 6 now removes row 5.
    clickDeleteMark(six);
    QCOMPARE(deleted.count(), 2);
    // six now stands at row 5, so the second deletion also reports 5.
    QCOMPARE(deleted.at(1).at(0).toInt(), 5);
    QCOMPARE(texts(*combo), (QStringList{ "Last used", "Picture", "Document", "Add Profile", "four" }));
    QCOMPARE(rowWidget(*combo, 4)->getIndex(), 4);
}

void TestProfileCombo::deleteLastUserEntry()
{
    acceptDeletions();
    // Selecting the last row first shows that removing the selected row still leaves row 0
    // current, because the owner's handler selects it.
    combo->setCurrentIndex(6);
    // Rows are removed from the end, so each row number is still valid when its mark is clicked.
    clickDeleteMark(rowWidget(*combo, 6));
    clickDeleteMark(rowWidget(*combo, 5));
    clickDeleteMark(rowWidget(*combo, 4));
    // Delivers the deferred deletions of the three removed widgets before the state is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(texts(*combo), (QStringList{ "Last used", "Picture", "Document", "Add Profile" }));
    QCOMPARE(combo->currentIndex(), 0);
    for (int row = 0; row < 4; ++row)
        QCOMPARE(rowWidget(*combo, row)->getIndex(), row);
}

void TestProfileCombo::refusingOwnerChangesNothing()
{
    // An owner that cannot remove the profile does not call removeItem.
    QSignalSpy asked(combo, &VonuCombobox::removeThisItem);
    QSignalSpy deleted(combo, &VonuCombobox::itemDeleted);
    clickDeleteMark(rowWidget(*combo, 5));
    // The request is still made once, but without removeItem no itemDeleted follows and every
    // index stays as it was.
    QCOMPARE(asked.count(), 1);
    QCOMPARE(deleted.count(), 0);
    QCOMPARE(combo->count(), 7);
    for (int row = 0; row < 7; ++row)
        QCOMPARE(rowWidget(*combo, row)->getIndex(), row);
}

void TestProfileCombo::fixedEntriesNeverAskForDeletion()
{
    QSignalSpy asked(combo, &VonuCombobox::removeThisItem);
    VonuCombBoxItem* fixed = rowWidget(*combo, 2);
    // deleteThis is overloaded, so qOverload picks the form that carries the row widget.
    QSignalSpy rowAsked(fixed, qOverload<VonuCombBoxItem*>(&VonuCombBoxItem::deleteThis));
    // Even a click reaching the hidden mark goes nowhere.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // A hidden widget gets no real mouse events, so they are sent to it directly.
    QApplication::sendEvent(fixed->deleteLabel, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(fixed->deleteLabel, &release);
    // The fixed row itself still emits deleteThis once, but the combo does not pass it on as
    // removeThisItem.
    QCOMPARE(rowAsked.count(), 1);
    QCOMPARE(asked.count(), 0);

    // Later deletions leave fixed rows' indexes alone.
    acceptDeletions();
    // Removing row 4, the first user row, shifts no row before it.
    clickDeleteMark(rowWidget(*combo, 4));
    QCOMPARE(fixed->getIndex(), 2);
    QCOMPARE(rowWidget(*combo, 3)->getIndex(), 3);
}

void TestProfileCombo::hoverOverRowWidgetHighlightsRow()
{
    combo->showPopup();
    // The popup may become visible only later, so QTRY_VERIFY waits for the list.
    QTRY_VERIFY(combo->listWidget->isVisible());
    QWidget* viewport = combo->listWidget->viewport();
    combo->listWidget->setCurrentRow(0);

    VonuCombBoxItem* five = rowWidget(*combo, 5);
    // A point 3 pixels in from the left of row 5's widget, halfway down, mapped into the viewport,
    // which is where the move is delivered.
    const QPoint onRow = five->mapTo(viewport, QPoint(3, five->height() / 2));
    MouseSteps::move(viewport, onRow);
    QCOMPARE(combo->listWidget->currentRow(), 5);

    VonuCombBoxItem* six = rowWidget(*combo, 6);
    // Even over the delete mark, hovering makes the mark's row current.
    const QPoint onMark = six->deleteLabel->mapTo(viewport, QPoint(5, 5));
    MouseSteps::move(viewport, onMark);
    QCOMPARE(combo->listWidget->currentRow(), 6);
    combo->hidePopup();
}

void TestProfileCombo::focusOutLeavesEditFieldAlone()
{
    // The owner types a new profile name into the editable box; losing the
    // focus must not finish that edit.
    combo->setEditable(true);
    combo->setEditText(QStringLiteral("new name"));
    QSignalSpy finished(combo->lineEdit(), &QLineEdit::editingFinished);
    // A focus-out of the kind a window change causes, sent straight to the combo.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(combo, &out);
    // The edit is neither finished nor committed: the text stays and no row is added.
    QCOMPARE(finished.count(), 0);
    QCOMPARE(combo->currentText(), QStringLiteral("new name"));
    QCOMPARE(combo->count(), 7);
}

void TestProfileCombo::toolTipShowsNamesAsText_data()
{
    // Names with tags, an image tag, an entity beside a bare ampersand, and mixed scripts, each of
    // which rich text would render differently from the name itself.
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QStringLiteral("office");
    QTest::newRow("markup") << QStringLiteral("<b>bold</b>");
    QTest::newRow("image") << QStringLiteral("<img src=\"/etc/passwd\">x");
    QTest::newRow("entity and ampersand") << QStringLiteral("a &amp; b & c");
    QTest::newRow("chinese") << QStringLiteral("文档 <i>1</i>");
}

void TestProfileCombo::toolTipShowsNamesAsText()
{
    QFETCH(QString, name);
    combo->policy_add(name);
    VonuCombBoxItem* item = rowWidget(*combo, combo->count() - 1);
    QCOMPARE(combo->itemText(combo->count() - 1), name);
    QCOMPARE(item->getName(), name);
    QTextDocument shown;
    shown.setHtml(item->toolTip());
    // The tool tip is rich text even for a plain name, so the name has to be escaped inside it.
    QVERIFY(Qt::mightBeRichText(item->toolTip()));
    // Rendering the tool tip must give back the name character for character; a tag, entity or
    // image interpreted from the name would change the rendered text.
    QCOMPARE(shown.toPlainText(), name);
}

// QTEST_MAIN creates the application object and runs every private slot, with init() and cleanup()
// around each test function.
QTEST_MAIN(TestProfileCombo)
#include "tst_profilecombo.moc"
