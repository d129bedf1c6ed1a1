#pragma once

#include "ScanCatalogs.h"

#include <QCoreApplication>
#include <QFont>
#include <QLocale>

// What the system locale's language gives the scanning application at
// start: its two catalogs and the application font.
struct StartupLanguage
{
    ScanCatalogs catalogs;
    QFont font;

    // Chinese of every country: the embedded CJK font at 18 px; Russian:
    // "DejaVu Sans" at 10 px; everything else: "sans-serif" at 14 px.
    static StartupLanguage forLanguage(QLocale::Language language);
};

// The start's language steps on app: logs the locale's language, loads its
// two catalogs into translators app owns, makes the font the application
// font and installs both translators (loaded or not).
void installStartupLanguage(QCoreApplication &app);

// Sets font's family to the embedded CJK font, or to the first installed
// fallback; with neither, an error box and font unchanged.
void GetAppFont(QFont &font);
