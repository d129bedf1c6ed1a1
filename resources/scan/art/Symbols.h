#ifndef SYMBOLS_H
#define SYMBOLS_H

#include <QColor>
#include <QImage>
#include <QString>

// The scanning application's pictures, drawn with QPainter so that the build
// makes them from source. Each symbol is drawn in one colour into a box; the
// "_hover" twin puts the same symbol in white on a dark rounded tile.
namespace Symbols {

enum class Symbol {
    ComboArrow, SliderHandle, WasteBin, TurnLeft, TurnRight, ArrowUp, ArrowDown,
    OcrLetters, HatchedSquare, CropFrame, Magnifier, ZoomIn, ZoomOut, Rotate90,
    SmallUp, SmallDown
};

QImage plain(Symbol symbol, int width, int height);
QImage hover(Symbol symbol, int width, int height);
QImage logo(int size);
QImage previewPlaceholder(int width, int height);

} // namespace Symbols

#endif // SYMBOLS_H
