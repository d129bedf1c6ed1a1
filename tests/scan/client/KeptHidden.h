#pragma once

#include <QWidget>

// What the scan window hides at start and never shows again.
inline bool keptHiddenByWindow(const QWidget *w)
{
    static const char *const names[] = {"gpx_bgFade", "Quality_widget", "jiupianCheckBox", "jiupian_label"};
    for (; w; w = w->parentWidget()) {
        for (const char *name : names) {
            if (w->objectName() == QLatin1String(name))
                return true;
        }
    }
    return false;
}
