/*
 * Rotates a 32-bit page the way QImage::transformed does with Qt::FastTransformation, but splits
 * the output rows over RowPool. makePlan checks that the case is one this code handles. It then
 * builds the 16.16 fixed-point map from target pixels to source pixels, plus three row sections
 * bounded by the turned frame's edges. render walks each row range it is handed: it fills
 * uncovered columns with a clear value and copies the nearest source pixel into covered ones.
 * fastTransformed falls back to Qt when makePlan declines, and fastTransformedPart returns a null
 * image instead.
 */
#include "FastTransform.h"

#include "RowPool.h"

#include <QPolygonF>
#include <QtMath>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace ImageHelper {

namespace {

// A corner of the turned frame: where it lands (x, y) and its source point (u, v).
struct Corner {
    // x and y are target coordinates of the corner; u and v are the untransformed source
    // coordinates, either 0 or the source width or height.
    qreal x, y, u, v;
};

// One of the three row ranges between corners, with the edges that bound it:
// its rows and, per row, the first and one-past-last covered column in 16.16.
struct Section {
    // Target rows [fromY, toY), clamped to 0..height; empty when fromY >= toY.
    qint64 fromY = 0, toY = 0;
    // left and right hold the edges at the centre of row fromY, biased by half a pixel so that >>
    // 16 gives a column index; each step is added once per row.
    qint64 left = 0, right = 0, leftStep = 0, rightStep = 0;
};

// Everything the rows need: target size, target pixel -> source pixel in
// 16.16, and the sections.
struct Plan {
    int width = 0, height = 0;
    // The step of source u and v per target column (dudx, dvdx) and per target row (dudy, dvdy),
    // and the source position of target pixel (0, 0)'s centre.
    qint64 dudx = 0, dvdx = 0, dudy = 0, dvdy = 0, u0 = 0, v0 = 0;
    Section sections[3];
};

// The edges are topLeft-bottomLeft and topRight-bottomRight, and rows are rounded to the nearest
// integer. A section that rounds to no rows is returned with zero edges and is skipped by render.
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
    // The edge's x at the centre of row fromY, plus 0.5. An edge at 3.2 gives 3.7, so column 3
    // (centre 3.5) is covered. An edge at 3.6 gives 4.1, so the row starts at column 4.
    s.left = qint64((topLeft.x + (qreal(0.5) + s.fromY - topLeft.y) * leftSlope + qreal(0.5)) * 0x10000);
    s.right = qint64((topRight.x + (qreal(0.5) + s.fromY - topRight.y) * rightSlope + qreal(0.5)) * 0x10000);
    return s;
}

// Sizes where Qt's raster engine takes this road: it draws small targets and
// those beyond its 16-bit precision another way.
bool ownRoad(const QImage& image, const QTransform& mat, int width, int height)
{
    // Only RGB32 pages at pixel ratio 1 take this road.
    if (image.format() != QImage::Format_RGB32 || image.devicePixelRatio() != 1)
        return false;
    // Identity, translation, pure scaling and projective matrices stay with Qt; only rotations and
    // shears remain.
    if (mat.type() <= QTransform::TxScale || mat.type() > QTransform::TxRotate)
        return false;
    // Both diagonal terms zero means a right-angle turn, which Qt handles another way.
    if (mat.m11() == 0 && mat.m22() == 0)
        return false;
    const QRectF bounds = mat.mapRect(QRectF(0, 0, image.width(), image.height()));
    // Both the target and the turned bounds must be at least 16 pixels and fit the 16-bit range on
    // every side.
    return width >= 16 && height >= 16 && image.width() <= 0x7fff && image.height() <= 0x7fff
           && bounds.width() >= 16 && bounds.height() >= 16 && bounds.width() <= 0x7fff
           && bounds.height() <= 0x7fff && bounds.left() >= -0x7fff && bounds.top() >= -0x7fff;
}

// False where Qt's road applies.
bool makePlan(const QImage& image, const QTransform& turn, Plan* plan)
{
    if (image.isNull())
        return false;
    const int ws = image.width();
    const int hs = image.height();
    // trueMatrix shifts the turn so that the turned frame's bounding box starts at (0, 0).
    const QTransform mat = QImage::trueMatrix(turn, ws, hs);
    const QSize target = transformedSize(image, turn);
    plan->width = target.width();
    plan->height = target.height();
    if (!ownRoad(image, mat, plan->width, plan->height))
        return false;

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
    // Rotating the array keeps the cyclic corner order, so the neighbours stay adjacent after the
    // topmost corner moves to index 0.
    int topmost = 0;
    for (int i = 1; i < 4; ++i) {
        if (v[i].y < v[topmost].y)
            topmost = i;
    }
    std::rotate(v, v + topmost, v + 4);
    // The sign of this cross product tells which neighbour lies on the left edge; the swap puts it
    // at v[1].
    if ((v[1].x - v[0].x) * (v[3].y - v[0].y) - (v[3].x - v[0].x) * (v[1].y - v[0].y) > 0)
        std::swap(v[1], v[3]);

    // a and b are two edges from v[0] in both target and source space. Solving [u v] = M [x y]
    // from them inverts the turn without calling QTransform::inverted.
    const Corner a = {v[1].x - v[0].x, v[1].y - v[0].y, v[1].u - v[0].u, v[1].v - v[0].v};
    const Corner b = {v[2].x - v[0].x, v[2].y - v[0].y, v[2].u - v[0].u, v[2].v - v[0].v};
    const qreal det = a.x * b.y - a.y * b.x;
    // A zero determinant means the frame collapsed to a line; Qt handles that case.
    if (det == 0)
        return false;
    const qreal invDet = 1.0 / det;
    const qreal m11 = (a.u * b.y - a.y * b.u) * invDet;
    const qreal m12 = (a.x * b.u - a.u * b.x) * invDet;
    const qreal m21 = (a.v * b.y - a.y * b.v) * invDet;
    const qreal m22 = (a.x * b.v - a.v * b.x) * invDet;
    const qreal mdx = v[0].u - m11 * v[0].x - m12 * v[0].y;
    const qreal mdy = v[0].v - m21 * v[0].x - m22 * v[0].y;
    plan->dudx = int(m11 * 0x10000);
    plan->dvdx = int(m21 * 0x10000);
    plan->dudy = int(m12 * 0x10000);
    plan->dvdy = int(m22 * 0x10000);
    // Ceil minus one 16.16 unit equals floor for inexact values. An exact value k x 65536 becomes
    // k x 65536 - 1, so a centre lying exactly on a source pixel boundary picks the lower pixel.
    plan->u0 = qCeil((qreal(0.5) * m11 + qreal(0.5) * m12 + mdx) * 0x10000) - 1;
    plan->v0 = qCeil((qreal(0.5) * m21 + qreal(0.5) * m22 + mdy) * 0x10000) - 1;

    const int hd = plan->height;
    Section* s = plan->sections;
    // When the left corner v[1] is higher than the right corner v[3], the left edge bends first.
    // The middle section then runs v[1]-v[2] on the left against v[0]-v[3] on the right; the else
    // branch mirrors this.
    if (v[1].y < v[3].y) {
        s[0] = section(v[0], v[1], v[0], v[3], v[0].y, v[1].y, hd);
        s[1] = section(v[1], v[2], v[0], v[3], v[1].y, v[3].y, hd);
        s[2] = section(v[1], v[2], v[3], v[2], v[3].y, v[2].y, hd);
    } else {
        s[0] = section(v[0], v[1], v[0], v[3], v[0].y, v[3].y, hd);
        s[1] = section(v[0], v[1], v[3], v[2], v[3].y, v[1].y, hd);
        s[2] = section(v[1], v[2], v[3], v[2], v[1].y, v[2].y, hd);
    }
    return true;
}

// Fills out (part's size) with the rectangle part of the turned image; with
// blankClear every pixel of alpha 0 becomes blank, else uncovered ones are 0.
void render(const QImage& image, const Plan& p, const QRect& part, quint32 blank, bool blankClear, QImage* out)
{
    // Without blankClear, uncovered pixels are 0 (transparent black) as in Qt's result.
    const quint32 clearValue = blankClear ? blank : 0u;
    const int ws = image.width();
    const int hs = image.height();
    const uchar* src = image.constBits();
    const qsizetype sbpl = image.bytesPerLine();
    uchar* dst = out->bits();
    const qsizetype dbpl = out->bytesPerLine();
    const qint64 left0 = part.left();
    const qint64 right0 = qint64(part.left()) + part.width();

    // first and last are rows of part, not of the whole target; top and bottom convert them to
    // target rows.
    RowPool::run(part.height(), 16, [&](int first, int last) {
        const qint64 top = part.top() + qint64(first);
        const qint64 bottom = part.top() + qint64(last);
        // Marks which rows of this range any section drew, so the loop at the end can clear the
        // rest.
        std::vector<char> done(size_t(last - first), 0);
        for (const Section& s : p.sections) {
            const qint64 from = qMax(s.fromY, top);
            const qint64 to = qMin(s.toY, bottom);
            // The edges step by whole increments from the section's top, as
            // they do when one thread draws every row.
            qint64 left = s.left + s.leftStep * (from - s.fromY);
            qint64 right = s.right + s.rightStep * (from - s.fromY);
            for (qint64 y = from; y < to; ++y) {
                done[size_t(y - top)] = 1;
                quint32* line = reinterpret_cast<quint32*>(dst + (y - part.top()) * dbpl);
                // Columns are clipped to the target first, then to part below; the edges advance
                // before the early continue so that the next row stays in step.
                const qint64 fromX = qMax<qint64>(left >> 16, 0);
                const qint64 toX = qMin<qint64>(right >> 16, p.width);
                left += s.leftStep;
                right += s.rightStep;
                // The covered columns of this row inside part.
                const qint64 a = qBound(left0, fromX, right0);
                const qint64 b = qBound(a, toX, right0);
                // Columns of part left and right of the covered span get the clear value.
                std::fill(line, line + (a - left0), clearValue);
                std::fill(line + (b - left0), line + (right0 - left0), clearValue);
                if (a == b)
                    continue;
                // Source position in 16.16 of column fromX in target row y; later columns add dudx
                // and dvdx.
                const qint64 u = fromX * p.dudx + y * p.dudy + p.u0;
                const qint64 v = fromX * p.dvdx + y * p.dvdy + p.v0;
                const auto inside = [&](qint64 x) {
                    const qint64 su = (u + (x - fromX) * p.dudx) >> 16;
                    const qint64 sv = (v + (x - fromX) * p.dvdx) >> 16;
                    return su >= 0 && su < ws && sv >= 0 && sv < hs;
                };
                const auto put = [&](qint64 x, quint32 pixel) {
                    line[x - left0] = blankClear && (pixel >> 24) == 0 ? blank : pixel;
                };
                // Rounding can point just outside the source at the row's
                // ends: there Qt takes the nearest edge pixel.
                const auto nearest = [&](qint64 x) {
                    const qint64 su = qBound<qint64>(0, (u + (x - fromX) * p.dudx) >> 16, ws - 1);
                    const qint64 sv = qBound<qint64>(0, (v + (x - fromX) * p.dvdx) >> 16, hs - 1);
                    put(x, reinterpret_cast<const quint32*>(src + sv * sbpl)[su]);
                };
                qint64 x1 = a;
                while (x1 < b && !inside(x1))
                    nearest(x1++);
                qint64 x2 = b;
                while (x2 > x1 && !inside(x2 - 1))
                    nearest(--x2);
                // Source coordinates are linear in x, so once x1 and x2 - 1 both land inside the
                // source, every column between them does too. The loop below therefore reads
                // without bounds checks.
                qint64 iu = u + (x1 - fromX) * p.dudx;
                qint64 iv = v + (x1 - fromX) * p.dvdx;
                // The source lines the row eight below will read: fetched
                // now, the read of a turned page waits on memory otherwise.
                const qint64 aheadU = 8 * p.dudy;
                const qint64 aheadV = 8 * p.dvdy;
                for (qint64 x = x1; x < x2; ++x) {
                    // One prefetch per 16 columns, clamped so the address stays inside the source.
                    if (((x - x1) & 15) == 0) {
                        const qint64 pv = qBound<qint64>(0, (iv + aheadV) >> 16, hs - 1);
                        const qint64 pu = qBound<qint64>(0, (iu + aheadU) >> 16, ws - 1);
                        __builtin_prefetch(src + pv * sbpl + pu * 4);
                    }
                    put(x, reinterpret_cast<const quint32*>(src + (iv >> 16) * sbpl)[iu >> 16]);
                    iu += p.dudx;
                    iv += p.dvdx;
                }
            }
        }
        // Rows in no section: no source pixel at all.
        for (int row = first; row < last; ++row) {
            // Rows outside every section keep their flag at 0 and are cleared across the full
            // width of part.
            if (!done[size_t(row - first)]) {
                quint32* line = reinterpret_cast<quint32*>(dst + row * dbpl);
                std::fill(line, line + part.width(), clearValue);
            }
        }
    });
}

} // namespace

QSize transformedSize(const QImage& image, const QTransform& turn)
{
    const QRectF frame(0, 0, image.width(), image.height());
    // toAlignedRect rounds the bounding box outward to whole pixels; a 100 x 50 frame under a
    // 90-degree turn gives 50 x 100.
    return QImage::trueMatrix(turn, image.width(), image.height()).map(QPolygonF(frame)).boundingRect().toAlignedRect().size();
}

QImage fastTransformed(const QImage& image, const QTransform& turn)
{
    Plan plan;
    if (!makePlan(image, turn, &plan))
        return image.transformed(turn, Qt::FastTransformation);
    QImage result(plan.width, plan.height, QImage::Format_ARGB32_Premultiplied);
    // A failed allocation returns the null image.
    if (result.isNull())
        return result;
    // blank is unused here because blankClear is false, so uncovered pixels stay 0.
    render(image, plan, result.rect(), 0, false, &result);
    result.setDotsPerMeterX(image.dotsPerMeterX());
    result.setDotsPerMeterY(image.dotsPerMeterY());
    return result;
}

QImage fastTransformedPart(const QImage& image, const QTransform& turn, const QRect& part, quint32 blank)
{
    Plan plan;
    // part must lie wholly inside the turned target; otherwise the result is null and there is no
    // fallback.
    if (!makePlan(image, turn, &plan) || part.isEmpty() || !QRect(0, 0, plan.width, plan.height).contains(part))
        return QImage();
    QImage result(part.size(), QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return result;
    // With blankClear true, both uncovered pixels and covered source pixels of alpha 0 become
    // blank.
    render(image, plan, part, blank, true, &result);
    result.setDotsPerMeterX(image.dotsPerMeterX());
    result.setDotsPerMeterY(image.dotsPerMeterY());
    return result;
}

} // namespace ImageHelper
