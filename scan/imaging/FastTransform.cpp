#include "FastTransform.h"

#include "RowPool.h"

#include <QPolygonF>
#include <QtMath>

#include <algorithm>
#include <cstring>
#include <utility>

namespace ImageHelper {

namespace {

// A corner of the turned frame: where it lands (x, y) and its source point (u, v).
struct Corner {
    qreal x, y, u, v;
};

// One of the three row ranges between corners, with the edges that bound it:
// its rows and, per row, the first and one-past-last covered column in 16.16.
struct Section {
    qint64 fromY = 0, toY = 0;
    qint64 left = 0, right = 0, leftStep = 0, rightStep = 0;
};

Section section(const Corner& topLeft, const Corner& bottomLeft, const Corner& topRight,
                const Corner& bottomRight, qreal topY, qreal bottomY, int height)
{
    Section s;
    s.fromY = qMax(qRound(topY), 0);
    s.toY = qMin(height, qRound(bottomY));
    if (s.fromY >= s.toY)
        return s;
    const qreal leftSlope = (bottomLeft.x - topLeft.x) / (bottomLeft.y - topLeft.y);
    const qreal rightSlope = (bottomRight.x - topRight.x) / (bottomRight.y - topRight.y);
    s.leftStep = qint64(leftSlope * 0x10000);
    s.rightStep = qint64(rightSlope * 0x10000);
    s.left = qint64((topLeft.x + (qreal(0.5) + s.fromY - topLeft.y) * leftSlope + qreal(0.5)) * 0x10000);
    s.right = qint64((topRight.x + (qreal(0.5) + s.fromY - topRight.y) * rightSlope + qreal(0.5)) * 0x10000);
    return s;
}

// Sizes where Qt's raster engine takes this road: it draws small targets and
// those beyond its 16-bit precision another way.
bool ownRoad(const QImage& image, const QTransform& mat, int width, int height)
{
    if (image.format() != QImage::Format_RGB32 || image.devicePixelRatio() != 1)
        return false;
    if (mat.type() <= QTransform::TxScale || mat.type() > QTransform::TxRotate)
        return false;
    if (mat.m11() == 0 && mat.m22() == 0)
        return false;
    const QRectF bounds = mat.mapRect(QRectF(0, 0, image.width(), image.height()));
    return width >= 16 && height >= 16 && image.width() <= 0x7fff && image.height() <= 0x7fff
           && bounds.width() >= 16 && bounds.height() >= 16 && bounds.width() <= 0x7fff
           && bounds.height() <= 0x7fff && bounds.left() >= -0x7fff && bounds.top() >= -0x7fff;
}

} // namespace

QImage fastTransformed(const QImage& image, const QTransform& turn)
{
    if (image.isNull())
        return image.transformed(turn, Qt::FastTransformation);
    const int ws = image.width();
    const int hs = image.height();
    const QTransform mat = QImage::trueMatrix(turn, ws, hs);
    const QRect target = mat.map(QPolygonF(QRectF(0, 0, ws, hs))).boundingRect().toAlignedRect();
    const int wd = target.width();
    const int hd = target.height();
    if (!ownRoad(image, mat, wd, hd))
        return image.transformed(turn, Qt::FastTransformation);

    // The corners, turned so the topmost comes first and the left edge runs
    // 0-1-2, the right one 0-3-2.
    enum { TopLeft, TopRight, BottomRight, BottomLeft };
    Corner v[4];
    v[TopLeft].u = v[BottomLeft].u = 0;
    v[TopLeft].v = v[TopRight].v = 0;
    v[TopRight].u = v[BottomRight].u = ws;
    v[BottomLeft].v = v[BottomRight].v = hs;
    mat.map(0, 0, &v[TopLeft].x, &v[TopLeft].y);
    mat.map(qreal(ws), 0, &v[TopRight].x, &v[TopRight].y);
    mat.map(0, qreal(hs), &v[BottomLeft].x, &v[BottomLeft].y);
    mat.map(qreal(ws), qreal(hs), &v[BottomRight].x, &v[BottomRight].y);
    int topmost = 0;
    for (int i = 1; i < 4; ++i) {
        if (v[i].y < v[topmost].y)
            topmost = i;
    }
    std::rotate(v, v + topmost, v + 4);
    if ((v[1].x - v[0].x) * (v[3].y - v[0].y) - (v[3].x - v[0].x) * (v[1].y - v[0].y) > 0)
        std::swap(v[1], v[3]);

    // Target pixel -> source pixel in 16.16.
    const Corner a = {v[1].x - v[0].x, v[1].y - v[0].y, v[1].u - v[0].u, v[1].v - v[0].v};
    const Corner b = {v[2].x - v[0].x, v[2].y - v[0].y, v[2].u - v[0].u, v[2].v - v[0].v};
    const qreal det = a.x * b.y - a.y * b.x;
    if (det == 0)
        return image.transformed(turn, Qt::FastTransformation);
    const qreal invDet = 1.0 / det;
    const qreal m11 = (a.u * b.y - a.y * b.u) * invDet;
    const qreal m12 = (a.x * b.u - a.u * b.x) * invDet;
    const qreal m21 = (a.v * b.y - a.y * b.v) * invDet;
    const qreal m22 = (a.x * b.v - a.v * b.x) * invDet;
    const qreal mdx = v[0].u - m11 * v[0].x - m12 * v[0].y;
    const qreal mdy = v[0].v - m21 * v[0].x - m22 * v[0].y;
    const qint64 dudx = int(m11 * 0x10000);
    const qint64 dvdx = int(m21 * 0x10000);
    const qint64 dudy = int(m12 * 0x10000);
    const qint64 dvdy = int(m22 * 0x10000);
    const qint64 u0 = qCeil((qreal(0.5) * m11 + qreal(0.5) * m12 + mdx) * 0x10000) - 1;
    const qint64 v0 = qCeil((qreal(0.5) * m21 + qreal(0.5) * m22 + mdy) * 0x10000) - 1;

    Section sections[3];
    if (v[1].y < v[3].y) {
        sections[0] = section(v[0], v[1], v[0], v[3], v[0].y, v[1].y, hd);
        sections[1] = section(v[1], v[2], v[0], v[3], v[1].y, v[3].y, hd);
        sections[2] = section(v[1], v[2], v[3], v[2], v[3].y, v[2].y, hd);
    } else {
        sections[0] = section(v[0], v[1], v[0], v[3], v[0].y, v[3].y, hd);
        sections[1] = section(v[0], v[1], v[3], v[2], v[3].y, v[1].y, hd);
        sections[2] = section(v[1], v[2], v[3], v[2], v[1].y, v[2].y, hd);
    }

    QImage result(wd, hd, QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return result;
    const uchar* src = image.constBits();
    const qsizetype sbpl = image.bytesPerLine();
    uchar* dst = result.bits();
    const qsizetype dbpl = result.bytesPerLine();
    RowPool::run(hd, 16, [&](int first, int last) {
        std::memset(dst + first * dbpl, 0, size_t(last - first) * size_t(dbpl));
        for (const Section& s : sections) {
            const qint64 from = qMax<qint64>(s.fromY, first);
            const qint64 to = qMin<qint64>(s.toY, last);
            // The edges step by whole increments from the section's top, as
            // they do when one thread draws every row.
            qint64 left = s.left + s.leftStep * (from - s.fromY);
            qint64 right = s.right + s.rightStep * (from - s.fromY);
            for (qint64 y = from; y < to; ++y) {
                const qint64 fromX = qMax<qint64>(left >> 16, 0);
                const qint64 toX = qMin<qint64>(right >> 16, wd);
                quint32* line = reinterpret_cast<quint32*>(dst + y * dbpl);
                qint64 u = fromX * dudx + y * dudy + u0;
                qint64 v = fromX * dvdx + y * dvdy + v0;
                for (qint64 x = fromX; x < toX; ++x) {
                    // Rounding can point just outside the source: Qt takes the nearest edge pixel.
                    const qint64 su = qBound<qint64>(0, u >> 16, ws - 1);
                    const qint64 sv = qBound<qint64>(0, v >> 16, hs - 1);
                    line[x] = reinterpret_cast<const quint32*>(src + sv * sbpl)[su];
                    u += dudx;
                    v += dvdx;
                }
                left += s.leftStep;
                right += s.rightStep;
            }
        }
    });
    result.setDotsPerMeterX(image.dotsPerMeterX());
    result.setDotsPerMeterY(image.dotsPerMeterY());
    return result;
}

} // namespace ImageHelper
