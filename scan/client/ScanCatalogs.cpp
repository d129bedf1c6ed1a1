/*
 * Maps a language to the resource paths of its application and toolkit translation catalogs, with
 * English as the fallback.
 */
#include "ScanCatalogs.h"

ScanCatalogs ScanCatalogs::forLanguage(QLocale::Language language)
{
    switch (language) {
    case QLocale::Chinese:
        return {QStringLiteral(":/setting/ui.qm"), QStringLiteral(":/setting/qt_zh_CN.qm")};
    case QLocale::Russian:
        return {QStringLiteral(":/setting/ui_ru.qm"), QStringLiteral(":/setting/qtbase_ru.qm")};
    default:
        return {QStringLiteral(":/setting/ui_en.qm"), QStringLiteral(":/setting/qtbase_en.qm")};
    }
}
