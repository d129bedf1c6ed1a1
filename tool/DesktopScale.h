#pragma once

class QWidget;

// Window geometry of the print assistant follows the desktop width: on
// desktops wider than 1920 pixels sizes and positions grow by width / 1920.
namespace DesktopScale {

// Width and height of the whole virtual desktop (0 without a screen).
int desktopWidth();
int desktopHeight();

// width / 1920 held as a float when width > 1920, else 1.
float factorFor(int desktopWidth);

// value * factor in single precision, truncated toward zero.
int scaled(int value, float factor);

// Moves a top-level window to the middle of the desktop.
void centre(QWidget *window);

} // namespace DesktopScale
