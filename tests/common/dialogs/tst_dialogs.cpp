// The dialog seam: without a responder the real Qt dialogs run, built from
// the request; with one, nothing is shown and the responder answers.
#include "Dialogs.h"
#include "ScriptedDialogs.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Runs check on the modal dialog once it shows.
void whenModal(std::function<void(QWidget *)> check)
{
    // Posted with a zero timer so it runs once the dialog's own event loop is going. If no modal
    // widget is up yet, it posts itself again, and keeps doing so until one appears.
    QTimer::singleShot(0, [check] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            whenModal(check);
            return;
        }
        check(modal);
    });
}

// Markup-like text with the PlainText format checks that the format is passed through as given.
// The default button is Cancel rather than the first button.
MessageBoxRequest okCancel()
{
    MessageBoxRequest box;
    box.icon = QMessageBox::Information;
    box.title = QStringLiteral("Title");
    box.text = QStringLiteral("<b>Desk</b>");
    box.textFormat = Qt::PlainText;
    box.buttons = { { QMessageBox::Ok, QStringLiteral("确  定") },
                    { QMessageBox::Cancel, QStringLiteral("取  消") } };
    box.defaultButton = QMessageBox::Cancel;
    return box;
}

} // namespace

// Checks both sides of the Dialogs seam: real Qt dialogs built from a request, and ScriptedDialogs
// responders that answer and record instead.
class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void realMessageBox_data()
    {
        QTest::addColumn<int>("press");
        QTest::newRow("OK") << int(QMessageBox::Ok);
        QTest::newRow("Cancel") << int(QMessageBox::Cancel);
    }

    void realMessageBox()
    {
        QFETCH(int, press);
        // No responder may be installed, or the real dialog would not run.
        QVERIFY(!Dialogs::responder());
        QStringList seen;
        whenModal([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            // Any other modal widget is closed so the test cannot hang on it.
            if (!box) {
                w->close();
                return;
            }
            auto *label = box->findChild<QLabel *>("qt_msgbox_label");
            seen << box->windowTitle() << box->text()
                 << QString::number(label ? label->textFormat() : -1)
                 << QString::number(box->icon()) << box->button(QMessageBox::Ok)->text()
                 << box->button(QMessageBox::Cancel)->text()
                 << QString::number(static_cast<QAbstractButton *>(box->defaultButton()) == box->button(QMessageBox::Cancel));
            // Clicking the chosen button ends the modal loop, and its StandardButton value is what
            // messageBox must return.
            box->button(static_cast<QMessageBox::StandardButton>(press))->click();
        });
        QCOMPARE(Dialogs::messageBox(okCancel()), press);
        QCOMPARE(seen, QStringList({ "Title", "<b>Desk</b>", QString::number(Qt::PlainText),
                                     QString::number(QMessageBox::Information), "确  定", "取  消",
                                     "1" }));
    }

    void realOpenFileDialog()
    {
        QStringList seen;
        whenModal([&](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (!dialog) {
                w->close();
                return;
            }
            seen << dialog->windowTitle() << dialog->nameFilters().join(';')
                 << dialog->directory().absolutePath()
                 << QString::number(dialog->fileMode() == QFileDialog::ExistingFile);
            // Rejecting the dialog must make getOpenFileName return an empty string.
            dialog->reject();
        });
        const QString chosen = Dialogs::getOpenFileName(nullptr, "Pick", QDir::tempPath(),
                                                        "fw Files(*.fls *.fw *.nandfw)");
        QVERIFY(chosen.isEmpty());
        QCOMPARE(seen, QStringList({ "Pick", "fw Files(*.fls *.fw *.nandfw)",
                                     QDir(QDir::tempPath()).absolutePath(), "1" }));
    }

    void scriptedAnswersAndRecords()
    {
        {
            ScriptedDialogs outer;
            {
                // The newest responder takes over while it exists; when it goes, the one before it
                // answers again, and with none left the real dialogs return.
                ScriptedDialogs inner;
                QCOMPARE(Dialogs::responder(), &inner);
                inner.queueButton(QMessageBox::Ok);
                inner.queueFile("/tmp/a");
                QCOMPARE(Dialogs::messageBox(okCancel()), int(QMessageBox::Ok));
                // The queue is empty now, so the request's default button answers.
                QCOMPARE(Dialogs::messageBox(okCancel()), int(QMessageBox::Cancel)); // default
                QCOMPARE(Dialogs::getExistingDirectory(nullptr, "Dir", "/tmp"), QString("/tmp/a"));
                // With no file queued, a file dialog answers with an empty string; both file
                // requests are still recorded.
                QCOMPARE(Dialogs::getSaveFileName(nullptr, "Save", "/tmp/x", QString()), QString());
                QCOMPARE(inner.messageBoxes.size(), 2);
                QCOMPARE(inner.fileDialogs.size(), 2);
                QCOMPARE(inner.fileDialogs.at(0).kind, FileDialogRequest::ExistingDirectory);
                QVERIFY(inner.fileDialogs.at(0).options & QFileDialog::ShowDirsOnly);
                QCOMPARE(inner.fileDialogs.at(1).kind, FileDialogRequest::SaveFile);
            }
            QCOMPARE(Dialogs::responder(), &outer);
            MessageBoxRequest plain;
            plain.buttons = { { QMessageBox::Yes, QString() }, { QMessageBox::No, QString() } };
            // Without a default button, the first listed button answers.
            QCOMPARE(Dialogs::messageBox(plain), int(QMessageBox::Yes)); // first button
        }
        QVERIFY(!Dialogs::responder());
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
