/*
 * Maps a system language to two translation catalogs in the program's resources: one for the
 * program's own strings and one for Qt's. Every QLocale::Chinese variant gets the zh_CN files, and
 * any language without a case falls back to English.
 */
#include "UpdaterCatalogs.h"

QString UpdaterCatalogs::appCatalog(QLocale::Language language)
{
    switch (language) {
    case QLocale::Chinese:
        return QStringLiteral(":/translations/app_zh_cn.qm");
    case QLocale::Russian:
        return QStringLiteral(":/translations/app_ru.qm");
    default:
        return QStringLiteral(":/translations/app_en.qm");
    }
}

QString UpdaterCatalogs::qtCatalog(QLocale::Language language)
{
    switch (language) {
    case QLocale::Chinese:
        return QStringLiteral(":/translations/qt_zh_CN.qm");
    case QLocale::Russian:
        return QStringLiteral(":/translations/qtbase_ru.qm");
    default:
        return QStringLiteral(":/translations/qtbase_en.qm");
    }
}
