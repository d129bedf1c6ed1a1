#pragma once

#include "ScanWindowTest.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class TrustedFolder;

// One scanner with a feeder; pages of 100 x 100 pixels.
extern const char *const kOneDevice;
// A white page of 600 x 200 pixels with the text drawn on it in black.
QImage drawnPage(const QString &text = QString());

// What the Save and OCR tests of the window share beside the window
// fixture: the test locale (Russian with VONU_TEST_LOCALE), a trusted home
// holding the save folder, one scanner with a feeder.
class SaveWindowFixture : public ScanWindowTest
{
    Q_OBJECT

public:
    SaveWindowFixture();
    ~SaveWindowFixture() override;

protected slots:
    void initTestCase();
    void init();
    void cleanup();

protected:
    bool startWindow();
    void addPages(int count, const QString &text = QString());
    // An OCR program that answers its version and fails every recognition,
    // slowly when asked.
    bool installFailingOcr(bool slow);
    // The user's home and save folder: below /tmp no save folder passes the check.
    QString home() const;
    QString saveFolder() const { return home() + QStringLiteral("/saved"); }

    QTemporaryDir m_locale;
    std::unique_ptr<TrustedFolder> m_trusted;
    QByteArray m_oldHome;
};
