// Saving the page list: the variant plan, one file per page for JPG, PNG and
// BMP, and one document for TIFF, PDF and OFD.
#include "Libimageprocess.h"

#include "PrivateFolder.h"
#include "ReplacingFile.h"
#include "ScanPaths.h"
#include "TiffHandler.h"
#include "ofd.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QStringList>
#include <QVector>

#include <cstdio>

namespace vonu {

namespace {

struct PlannedWrite
{
    QString name;
    vonu_color_format variant;
};

// Which variants a save writes, and under which names.
QVector<PlannedWrite> planWrites(const QString &path, int colorFormat, bool c, bool g, bool m)
{
    const int flags = int(c) + int(g) + int(m);
    if (flags == 0)
        return {{path, VONU_COLOR_COLOR}};
    QVector<PlannedWrite> plan;
    switch (colorFormat) {
    case VONU_COLOR_COLOR:
        if (flags == 1) {
            plan.append({path, c ? VONU_COLOR_COLOR : g ? VONU_COLOR_GRAY : VONU_COLOR_MONO});
        } else {
            if (c)
                plan.append({path + "_color", VONU_COLOR_COLOR});
            if (g)
                plan.append({path + "_gray", VONU_COLOR_GRAY});
            if (m)
                plan.append({path + "_mono", VONU_COLOR_MONO});
        }
        break;
    case VONU_COLOR_GRAY:
        if (g && m) {
            plan.append({path + "_gray", VONU_COLOR_GRAY});
            plan.append({path + "_mono", VONU_COLOR_MONO});
        } else if (g) {
            plan.append({path, VONU_COLOR_GRAY});
        } else if (m) {
            plan.append({path, VONU_COLOR_MONO});
        }
        break;
    case VONU_COLOR_MONO:
        if (m)
            plan.append({path, VONU_COLOR_MONO});
        break;
    default:
        break;
    }
    return plan;
}

// Writes the image to a new file renamed over name once whole.
bool writeImage(const QImage &image, const QString &name, const char *format, int quality)
{
    helper::ReplacingFile target(QFile::encodeName(name).toStdString());
    if (!target.open())
        return false;
    QFile file;
    if (!file.open(target.fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return false;
    const bool written = image.save(&file, format, quality) && file.flush();
    file.close();
    return written && target.commit();
}

QString withExtension(const QString &path, const QString &ext)
{
    return path.endsWith(ext, Qt::CaseInsensitive) ? path : path + ext;
}

// The extension of the format's files, with its dot.
QString extensionOf(vonu_image_format format)
{
    switch (format) {
    case VONU_IMAGE_JPG:
        return QStringLiteral(".jpg");
    case VONU_IMAGE_PNG:
        return QStringLiteral(".png");
    case VONU_IMAGE_BMP:
        return QStringLiteral(".bmp");
    case VONU_IMAGE_TIF:
        return QStringLiteral(".tif");
    case VONU_IMAGE_PDF:
        return QStringLiteral(".pdf");
    case VONU_IMAGE_OFD:
        return QStringLiteral(".ofd");
    }
    return QString();
}

// One name per page for the image formats (a lone page keeps a name that
// already ends in the extension), one name for the document formats.
QStringList namesOf(const QString &path, vonu_image_format format, int pages)
{
    const QString ext = extensionOf(format);
    const bool onePerPage = format == VONU_IMAGE_JPG || format == VONU_IMAGE_PNG || format == VONU_IMAGE_BMP;
    if (!onePerPage || pages == 1)
        return {withExtension(path, ext)};
    QStringList names;
    const bool hasExt = path.endsWith(ext, Qt::CaseInsensitive);
    for (int i = 0; i < pages; ++i) {
        const QString number = QStringLiteral("_%1").arg(i);
        names << (hasExt ? path.left(path.size() - ext.size()) + number + path.right(ext.size())
                         : path + number + ext);
    }
    return names;
}

QString textNameOf(const QString &path)
{
    return withExtension(path, QStringLiteral(".txt"));
}

// Progress of the OFD writer on standard output; a save is never cancelled.
class callback : public ofd::ofd_callback
{
public:
    void showMessage(const char *message, int code) override
    {
        printf("(code: %d) %s\n", code, message);
        fflush(stdout);
    }
    void onPosChanging(long long, long long, bool &) override {}
    void onPosChanged(long long total, long long current) override
    {
        printf("progress......(%d/%d)\n", int(current), int(total));
        fflush(stdout);
    }
};

// Names the pages a document was written without, counted from 1.
void logLeftOut(const QString &name, const QVector<int> &pages, int total)
{
    QStringList numbers;
    for (int i : pages)
        numbers << QString::number(i + 1);
    qWarning("saved %s without page(s) %s of %d: their images could not be produced",
             name.toUtf8().constData(), numbers.join(QStringLiteral(", ")).toUtf8().constData(), total);
}

} // namespace

QStringList Libimageprocess::saveNames(const QString &path) const
{
    QStringList names;
    if (path.isEmpty())
        return names;
    for (const PlannedWrite &write :
         planWrites(path, m_colorFormat, m_multiColorOutColor, m_multiColorOutGray, m_multiColorOutMono))
        names << namesOf(write.name, m_imageFormat, m_imageList.size());
    if (m_ocrOut)
        names << textNameOf(path);
    return names;
}

QString Libimageprocess::saveExtension() const
{
    return extensionOf(m_imageFormat);
}

bool Libimageprocess::save(QString path)
{
    if (path.isEmpty())
        return false;
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
        return false;
    qDebug("not compass save image, because set quality before scan");

    const QVector<PlannedWrite> plan =
        planWrites(path, m_colorFormat, m_multiColorOutColor, m_multiColorOutGray, m_multiColorOutMono);
    // Every variant must succeed: a later good write does not hide a failed one.
    bool ok = !plan.isEmpty();
    for (const PlannedWrite &write : plan) {
        if (!saveImages(write.name, 100, write.variant))
            ok = false;
    }
    if (m_ocrOut && !saveImagesToTxt(path, 100, QStringLiteral("chi_sim")))
        ok = false;
    return ok;
}

bool Libimageprocess::saveImages(QString path, int quality, vonu_color_format format)
{
    qDebug("save images: %s", path.toUtf8().constData());
    switch (m_imageFormat) {
    case VONU_IMAGE_JPG:
        return saveImagesToJPG(path, quality, format);
    case VONU_IMAGE_PNG:
        return saveImagesToPNG(path, quality, format);
    case VONU_IMAGE_BMP:
        return saveImagesToBMP(path, quality, format);
    case VONU_IMAGE_TIF:
        return saveImagesToTIF(path, quality, format);
    case VONU_IMAGE_PDF:
        return saveImagesToPDF(path, quality, format);
    case VONU_IMAGE_OFD:
        return saveImagesToOFD(path, quality, format);
    }
    return false;
}

bool Libimageprocess::saveImagesToSingleFile(QString path, const char *formatName, int quality,
                                             vonu_color_format format)
{
    qDebug("save images format %s: %s", formatName, path.toUtf8().constData());
    const QString ext = QStringLiteral(".") + QString::fromLatin1(formatName);
    const int count = m_imageList.size();
    if (count == 0) {
        qDebug("not image to save");
        return false;
    }

    const QByteArray kind(formatName);
    const vonu_image_format imageFormat = kind == "png"   ? VONU_IMAGE_PNG
                                          : kind == "bmp" ? VONU_IMAGE_BMP
                                                          : VONU_IMAGE_JPG;
    const QStringList names = namesOf(path, imageFormat, count);
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        QImage *image = nullptr;
        const QString &name = names.at(qMin(i, names.size() - 1));
        if (count == 1) {
            image = getSaveImage(format);
            if (image && !path.endsWith(ext, Qt::CaseInsensitive)) {
                qDebug("set dpm");
                const int dpm = int(double(m_dpi) * 39.37);
                image->setDotsPerMeterX(dpm);
                image->setDotsPerMeterY(dpm);
            }
        } else {
            image = getSaveImage(i, format);
        }
        const bool written = image && writeImage(*image, name, formatName, quality);
        endImage(image);
        if (written) {
            qDebug("saved image to file success: %s", name.toUtf8().constData());
        } else {
            qWarning("saved image to file failed: %s", name.toUtf8().constData());
            ok = false;
        }
    }
    return ok;
}

bool Libimageprocess::saveImagesToJPG(QString path, int quality, vonu_color_format format)
{
    return saveImagesToSingleFile(path, "jpg", quality, format);
}

bool Libimageprocess::saveImagesToPNG(QString path, int quality, vonu_color_format format)
{
    return saveImagesToSingleFile(path, "png", quality, format);
}

bool Libimageprocess::saveImagesToBMP(QString path, int quality, vonu_color_format format)
{
    return saveImagesToSingleFile(path, "bmp", quality, format);
}

bool Libimageprocess::saveImagesToTIF(QString path, int, vonu_color_format format)
{
    const QString name = namesOf(path, VONU_IMAGE_TIF, 1).first();
    qDebug("save images format tiff: %s", name.toUtf8().constData());
    // A document without pages is not written at all.
    if (m_imageList.isEmpty()) {
        qWarning("saved image to file failed: %s", name.toUtf8().constData());
        return false;
    }

    TiffHandler handler;
    handler.compression = 1;
    helper::ReplacingFile target(QFile::encodeName(name).toStdString());
    TIFF *tif = target.open() ? TIFFOpen(target.fdPath().c_str(), "w") : nullptr;
    if (!tif) {
        qWarning("saved image to file failed: %s", name.toUtf8().constData());
        return false;
    }
    bool ok = true;
    bool open = true;
    int i = 0;
    for (; i < m_imageList.size(); ++i) {
        QImage *image = getSaveImage(i, format);
        QImage page = image ? *image : QImage();
        endImage(image);
        ok = handler.appendImageToTiff(page, tif, i == 0);
        if (!ok) {
            // The writer closes the file itself on every failure but an
            // empty page.
            open = page.isNull();
            break;
        }
    }
    if (open)
        TIFFClose(tif);
    // A file whose first page already failed holds no image at all and is
    // not put in place; a later failed page keeps the pages before it, but
    // never in place of an earlier document.
    if (ok)
        ok = target.commit();
    else if (i > 0)
        target.commitIfNew();
    if (ok)
        qDebug("saved image to file success: %s", name.toUtf8().constData());
    else
        qWarning("saved image to file failed: %s", name.toUtf8().constData());
    return ok;
}

bool Libimageprocess::saveImagesToPDF(QString path, int, vonu_color_format format)
{
    qDebug("save images format pdf: %s", path.toUtf8().constData());
    if (m_imageList.isEmpty())
        return false;

    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QPrinter::ColorMode oldMode = printer.colorMode();
    printer.setColorMode(QPrinter::Color);
    const QString name = namesOf(path, VONU_IMAGE_PDF, 1).first();
    helper::ReplacingFile target(QFile::encodeName(name).toStdString());
    if (!target.open()) {
        qWarning("saved image to pdf failed: %s", name.toUtf8().constData());
        return false;
    }
    printer.setOutputFileName(QString::fromStdString(target.fdPath()));
    const double deviceDpi = printer.resolution();

    // A page is as large as the paper that was scanned: its pixels at the
    // page's own resolution, not at the screen's.
    const double fallbackDpm = double(m_dpi) * 39.37;
    auto sizeInInches = [fallbackDpm](const QImage &image) {
        const double dpmX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() : fallbackDpm;
        const double dpmY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() : fallbackDpm;
        return QSizeF(image.width() / (dpmX * 0.0254), image.height() / (dpmY * 0.0254));
    };
    auto fitPage = [&printer](const QSizeF &inches) {
        printer.setFullPage(true);
        return printer.setPageSize(QPageSize(inches * 72.0, QPageSize::Point, QString(), QPageSize::ExactMatch))
               && printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    };

    QPainter painter;
    bool ok = true;       // the document itself can be written
    bool started = false; // the file at name has been opened and is ours
    QVector<int> leftOut;
    for (int i = 0; i < m_imageList.size() && ok; ++i) {
        QImage *image = getSaveImage(i, format);
        if (!image || image->isNull()) {
            leftOut.append(i);
        } else {
            const QSizeF inches = sizeInInches(*image);
            ok = fitPage(inches) && (started ? printer.newPage() : painter.begin(&printer));
            started = started || ok;
            if (ok) {
                // Drawn scaled, so the image keeps its own pixels in the file.
                painter.resetTransform();
                painter.scale(deviceDpi * inches.width() / image->width(),
                              deviceDpi * inches.height() / image->height());
                painter.drawImage(QPoint(0, 0), *image);
            }
        }
        endImage(image);
    }
    if (painter.isActive() && !painter.end())
        ok = false;
    printer.setColorMode(oldMode);
    if (ok && started && QFileInfo(QString::fromStdString(target.fdPath())).size() <= 0)
        ok = false;
    // The pages that could be produced are kept, though never in place of
    // an earlier document; the save still fails.
    if (ok && started && !leftOut.isEmpty() && target.commitIfNew()) {
        logLeftOut(name, leftOut, m_imageList.size());
        return false;
    }
    if (!ok || !started || !leftOut.isEmpty() || !target.commit()) {
        qWarning("saved image to pdf failed: %s", name.toUtf8().constData());
        return false;
    }
    qDebug("saved image to pdf success: %s", name.toUtf8().constData());
    return true;
}

bool Libimageprocess::saveImagesToOFD(QString path, int quality, vonu_color_format format)
{
    qDebug("save images: %s ofd", path.toUtf8().constData());
    if (m_imageList.isEmpty())
        return false;
    const QString name = namesOf(path, VONU_IMAGE_OFD, 1).first();

    // Page files go to a private folder of this call, under names nobody
    // can plant in advance; the folder goes away with everything in it.
    const std::unique_ptr<helper::PrivateFolder> work = ScanPaths::privateFolder(QStringLiteral("ofdpages-"));
    if (!work->isValid())
        return false;

    const QByteArray creator("Pelorin-OFDMaker");
    const QByteArray version("1.0");
    ofd::ofd_docinfo info;
    info.dpi = uint16_t(m_dpi);
    info.paper_width = uint16_t(m_paperWidth);
    info.paper_height = uint16_t(m_paperHeight);
    info.creator = creator.constData();
    info.creator_version = version.constData();
    callback progress;
    ofd::ofd_context ctx = ofd::init_context(&info, &progress);

    // A page that cannot be written or measured is left out; the others are
    // kept, though never in place of an earlier document, and the save still
    // fails.
    QVector<int> leftOut;
    for (int i = 0; i < m_imageList.size(); ++i) {
        const QString page = ScanPaths::pathOf(*work, QString::asprintf("ofd%d.jpg", i));
        qDebug() << page;
        QImage *image = getSaveImage(i, format);
        const bool added = image && image->save(page, "jpg", quality)
                           && ofd::add_jpeg_image(ctx, page.toUtf8().constData()) == 0;
        endImage(image);
        if (!added)
            leftOut.append(i);
    }
    // Without any page there is no document to write.
    const int result = leftOut.size() < m_imageList.size()
                           ? ofd::create_document(ctx, name.toUtf8().constData(), leftOut.isEmpty())
                           : -2;
    ofd::destory_context(ctx);
    if (result != 0)
        return false;
    if (!leftOut.isEmpty()) {
        logLeftOut(name, leftOut, m_imageList.size());
        return false;
    }
    return true;
}

} // namespace vonu
