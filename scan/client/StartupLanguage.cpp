/*
 * Chooses translation catalogs and an application font from the system locale's language and
 * installs them at start. installStartupLanguage asks forLanguage for them. For Chinese,
 * forLanguage fills the font through GetAppFont, which tries the embedded font resource, then
 * installed fallback families, and shows an error box when neither is found.
 */
#include "StartupLanguage.h"

#include "DialogRequests.h"
#include "Dialogs.h"

#include <QApplication>
#include <QDebug>
#include <QFontDatabase>
#include <QTranslator>

StartupLanguage StartupLanguage::forLanguage(QLocale::Language language)
{
    StartupLanguage chosen;
    chosen.catalogs = ScanCatalogs::forLanguage(language);
    if (language == QLocale::Chinese) {
        GetAppFont(chosen.font);
        // The size is set after GetAppFont because GetAppFont replaces the whole QFont, which
        // would drop a size set earlier.
        chosen.font.setPixelSize(18);
    } else if (language == QLocale::Russian) {
        chosen.font.setFamily(QStringLiteral("DejaVu Sans"));
        chosen.font.setPixelSize(10);
    } else {
        chosen.font.setFamily(QStringLiteral("sans-serif"));
        chosen.font.setPixelSize(14);
    }
    return chosen;
}

void installStartupLanguage(QCoreApplication &app)
{
    auto *appTranslator = new QTranslator(&app);
    auto *qtTranslator = new QTranslator(&app);
    const QLocale locale;
    qDebug() << "Language:" << locale.language();
    const StartupLanguage language = StartupLanguage::forLanguage(locale.language());
    appTranslator->load(language.catalogs.application);
    qtTranslator->load(language.catalogs.qt);
    QApplication::setFont(language.font);
    app.installTranslator(appTranslator);
    app.installTranslator(qtTranslator);
}

void GetAppFont(QFont &font)
{
    // The installed families are listed before the embedded font is added, so the fallback search
    // below only sees system fonts.
    QFontDatabase database;
    const QStringList installed = database.families();
    qDebug() << installed;
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/setting/resource/SIMHEI.TTF"));
    if (id >= 0) {
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            font = QFont(families.first());
        // A resource that loads but names no family still returns here, with font unchanged and no
        // box.
        return;
    }
    // fontconfig spells these "WenQuanYi Bitmap Song", "AR PL UMing CN", ...
    for (const char *fallback : {"Wenquanyi Bitmap Song", "Song Ti", "Ar Pl Uming Cn", "Ar Pl Ukai Cn"}) {
        const QString wanted = QString::fromLatin1(fallback);
        // Fallbacks are tried in their listed order, so the first fallback found wins, not the
        // first matching installed family.
        for (const QString &family : installed) {
            if (family.compare(wanted, Qt::CaseInsensitive) == 0) {
                font = QFont(family);
                return;
            }
        }
    }
    // Only reached when the resource could not be added and no fallback is installed.
    MessageBoxRequest box;
    box.text = QStringLiteral("Error occured when showing Fonts!");
    box.buttons = {{QMessageBox::Ok, QString()}};
    Dialogs::messageBox(box);
}
