/*
 * Extends ScanWindowTest, built to wait for one listed device, with a trusted home for the Save
 * and OCR tests. Each test gets a new TrustedFolder whose home subfolder is exported as HOME, and
 * cleanup deletes the window before HOME is restored and the folder removed. startWindow lists the
 * one-device script and points the save path at saved/ below that home, and addPages then fills
 * the image panel.
 */
#include "SaveWindowFixture.h"

#include "MainWindow.h"
#include "MissingPrecondition.h"
#include "ScanWindowTest.h"
#include "ScriptedDialogs.h"
#include "StandinFixture.h"
#include "TrustedFolder.h"
#include "../policy/ProfileTestSetup.h"
#include "ui_MainWindow.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QtTest>

const char *const kOneDevice = "device vonu:first Vonu \"Vonu VP4108\" feeder\n"
                               "parameters rgb 100 100\n";

QImage drawnPage(const QString &text)
{
    QImage page(600, 200, QImage::Format_RGB888);
    page.fill(Qt::white);
    // An empty text gives a plain white page without creating a painter.
    if (!text.isEmpty()) {
        QPainter painter(&page);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(48);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(page.rect(), Qt::AlignCenter, text);
    }
    return page;
}

SaveWindowFixture::SaveWindowFixture()
    : ScanWindowTest(1)
{
}

SaveWindowFixture::~SaveWindowFixture() = default;

void SaveWindowFixture::initTestCase()
{
    const QString why = enterTestLocale(m_locale);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    // Any non-empty VONU_TEST_LOCALE, whatever its value, makes Russian the default QLocale.
    if (!qEnvironmentVariableIsEmpty("VONU_TEST_LOCALE"))
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void SaveWindowFixture::init()
{
    m_trusted = std::make_unique<TrustedFolder>(TrustedFolder::ForOwnSaves);
    VONU_REQUIRE(m_trusted->isValid(), m_trusted->why());
    QVERIFY(QDir().mkpath(home()));
    // The default save folder is made in the home: never the real one.
    m_oldHome = qgetenv("HOME");
    // HOME changes before any window exists, since windows are made only in startWindow.
    qputenv("HOME", QFile::encodeName(home()));
    ScanWindowTest::init();
}

void SaveWindowFixture::cleanup()
{
    ScanWindowTest::cleanup();
    qputenv("HOME", m_oldHome);
    m_trusted.reset();
}

bool SaveWindowFixture::startWindow()
{
    const bool listed = ScanWindowTest::startWindow(QString::fromLatin1(kOneDevice));
    // m_window is set even when the listing times out, so the save path is filled whenever a
    // window exists, and the listing result is returned on its own.
    if (m_window)
        m_window->ui->txt_saveFilePath->setText(saveFolder());
    return listed;
}

bool SaveWindowFixture::installFailingOcr(bool slow)
{
    QDir().mkpath(m_fx->path(QStringLiteral("bin")));
    QFile program(m_fx->path(QStringLiteral("bin/vonuocr")));
    if (!program.open(QIODevice::WriteOnly))
        return false;
    program.write("#!/bin/sh\nfor a; do [ \"$a\" = -v ] && { echo tesseract 5; exit 0; }; done\n");
    // The script prints a version for any -v argument and otherwise exits 3, after two seconds
    // when slow; 0x7755 in Qt's flags is read, write and execute for owner and user, and read and
    // execute for group and others.
    program.write(slow ? "sleep 2\nexit 3\n" : "exit 3\n");
    program.close();
    return program.setPermissions(QFileDevice::Permissions(0x7755));
}

void SaveWindowFixture::addPages(int count, const QString &text)
{
    MainWindow &w = *m_window;
    for (int i = 0; i < count; ++i) {
        QImage page = drawnPage(text);
        QVERIFY(w.imageprocess.appendImage(&page));
    }
    w.selectedPage = 0;
    w.ui->widget_mainFrame->hide();
    w.ui->widget_imageProcess->show();
}

QString SaveWindowFixture::home() const
{
    return m_trusted->path(QStringLiteral("home"));
}
