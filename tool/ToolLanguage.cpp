/*
 * Maps the system locale's language to index 0, 1 or 2 and each index to two resource paths, Qt's
 * own catalog and the application's. Any index other than 0 or 1 falls back to row 2.
 */
#include "ToolLanguage.h"

int g_language = 2;

namespace ToolLanguage {

namespace {

struct Catalogs
{
    const char *qt;
    const char *app;
};

// Indexed by g_language.
const Catalogs kCatalogs[] = {
    {":/translations/qt_zh_CN.qm", ":/translations/app_zh_cn.qm"},
    {":/translations/qtbase_ru.qm", ":/translations/app_ru.qm"},
    {":/translations/qtbase_en.qm", ":/translations/app_en.qm"},
};

const Catalogs &catalogsFor(int language)
{
    // Out-of-range indexes, negative ones included, read row 2 and never go past the array.
    return kCatalogs[(language == 0 || language == 1) ? language : 2];
}

} // namespace

int languageFor(QLocale::Language language)
{
    switch (language) {
    case QLocale::Chinese:
        return 0;
    case QLocale::Russian:
        return 1;
    default:
        return 2;
    }
}

QString qtCatalog(int language)
{
    return QString::fromLatin1(catalogsFor(language).qt);
}

QString appCatalog(int language)
{
    return QString::fromLatin1(catalogsFor(language).app);
}

} // namespace ToolLanguage
