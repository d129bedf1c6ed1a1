#pragma once

#include <QLocale>
#include <QString>

// The catalogs the updater loads for a language of the system locale:
// Chinese and Russian their own, every other language English.
class UpdaterCatalogs
{
public:
    static QString appCatalog(QLocale::Language language);
    static QString qtCatalog(QLocale::Language language);
};
