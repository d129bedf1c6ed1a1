#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

class MainWindow;
class ScriptedDialogs;
class StandinFixture;
class TrustedFolder;

// One scanner with a feeder; pages of 100 x 100 pixels.
extern const char *const kOneDevice;
// A white page of 600 x 200 pixels with the text drawn on it in black.
QImage drawnPage(const QString &text = QString());

// What the Save and OCR tests of the window share: the test locale (Russian
// with VONU_TEST_LOCALE), a trusted home holding the save folder, the
// stand-in scanner and the window. The test classes call enterLocale from
// initTestCase, setUp from init and tearDown from cleanup.
class SaveWindowFixture
{
protected:
    void enterLocale();
    void setUp();
    void tearDown();
    bool startWindow();
    void addPages(int count, const QString &text = QString());
    // An OCR program that answers its version and fails every recognition,
    // slowly when asked.
    bool installFailingOcr(bool slow);
    // The user's home and save folder: below /tmp no save folder passes the check.
    QString home() const;
    QString saveFolder() const { return home() + QStringLiteral("/saved"); }

    QTemporaryDir m_locale;
    TrustedFolder *m_trusted = nullptr;
    QByteArray m_oldHome;
    StandinFixture *m_fx = nullptr;
    ScriptedDialogs *m_dialogs = nullptr;
    MainWindow *m_window = nullptr;
};
