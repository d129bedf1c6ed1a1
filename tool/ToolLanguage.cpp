#include "ToolLanguage.h"

int g_language = 2;

namespace ToolLanguage {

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
    switch (language) {
    case 0:
        return QStringLiteral(":/translations/qt_zh_CN.qm");
    case 1:
        return QStringLiteral(":/translations/qtbase_ru.qm");
    default:
        return QStringLiteral(":/translations/qtbase_en.qm");
    }
}

QString appCatalog(int language)
{
    switch (language) {
    case 0:
        return QStringLiteral(":/translations/app_zh_cn.qm");
    case 1:
        return QStringLiteral(":/translations/app_ru.qm");
    default:
        return QStringLiteral(":/translations/app_en.qm");
    }
}

} // namespace ToolLanguage
