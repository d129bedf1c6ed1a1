/*
 * Reads the virtual desktop size from the primary screen, then scales or centres windows by it;
 * with no screen, every size is 0.
 */
#include "DesktopScale.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

QRect virtualDesktop()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry() : QRect();
}

} // namespace

namespace DesktopScale {

int desktopWidth()
{
    return virtualDesktop().width();
}

int desktopHeight()
{
    return virtualDesktop().height();
}

float factorFor(int width)
{
    if (width <= 1920)
        return 1.0f;
    return static_cast<float>(width / 1920.0);
}

int scaled(int value, float factor)
{
    return static_cast<int>(static_cast<float>(value) * factor);
}

void centre(QWidget *window)
{
    // A 400-wide window on a 3840-wide desktop goes to x = (3840 - 400) / 2 = 1720.
    window->move((desktopWidth() - window->width()) / 2,
                 (desktopHeight() - window->height()) / 2);
}

} // namespace DesktopScale
