#pragma once

#include <QLocale>
#include <QString>

// Language of the print assistant's texts, chosen once from the system
// locale in main: 0 Chinese, 1 Russian, 2 anything else (English).
extern int g_language;

namespace ToolLanguage {

int languageFor(QLocale::Language language);

// Resource paths of Qt's own catalog and of the application catalog.
QString qtCatalog(int language);
QString appCatalog(int language);

} // namespace ToolLanguage
