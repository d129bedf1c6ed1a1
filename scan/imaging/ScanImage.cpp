/*
 * Keeps one scanned page as three claimed files: the stored scan, the processed page and a
 * preview. setImage, called directly or through setImageLater on a pool thread, stamps the dpi,
 * runs the median step and writes the scan. preHandle then reloads that file and runs background
 * reset, deskew, border crop, manual crop and rotation, writing the processed file at quality 100
 * and a 300-pixel preview at quality 70. Nearly every method first calls settle(), so pending
 * intake finishes before any field is read or changed. Contrast, brightness, gamma and gray/mono
 * are applied only in toneAdjusted, when an image is handed out.
 */
#include "ScanImage.h"

#include "ImageData.h"
#include "ImageFunctions.h"
#include "ImageHelper.h"
#include "PageFile.h"
#include "PoolTask.h"
#include "SkewManager.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QRandomGenerator>

#include <utility>
#include <vector>

namespace vonu {

namespace {

// Time of day to the millisecond, as Latin-1 bytes so it can go into qDebug's %s.
QByteArray now()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
}

QString qstr(const std::string &s)
{
    return QString::fromStdString(s);
}

// The page whose intake work runs on this thread: its own steps call the
// page's methods and must not wait for themselves.
thread_local const ScanImage *t_intakeOf = nullptr;

} // namespace

ScanImage::ScanImage(const QString &folder)
    : m_folder(folder)
{
    // If the folder is empty or 100 attempts fail, m_filesClaimed stays false, and setImage tries
    // again.
    chooseFileNames();
    // Claimed now so no other page can take the names meanwhile.
    m_filesClaimed = claimFileNames();
    qDebug("scan image temp file name %s", m_fileName.c_str());
    qDebug("scan image temp show file name %s", m_showFileName.c_str());
    qDebug("scan image temp handle file name %s", m_handleFileName.c_str());
}

ScanImage::~ScanImage()
{
    qDebug("delete scan image");
    // Intake nobody started yet is dropped; a running one is joined.
    m_dropIntake = true;
    // The drop flag is set first, so a task still queued returns at once when wait() runs it here.
    settle();
    // Unclaimed names may belong to another page, so nothing is removed.
    if (!m_filesClaimed)
        return;
    QFile::remove(qstr(m_fileName));
    QFile::remove(qstr(m_showFileName));
    QFile::remove(qstr(m_handleFileName));
}

void ScanImage::chooseFileNames()
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    const quint32 n = QRandomGenerator::global()->bounded(1000u);
    // A stamp S and the draw 42 give folder/Sr42, with folder/Sr42show and folder/Sr42handle
    // beside it.
    m_fileName = (m_folder + QLatin1Char('/') + stamp + QLatin1Char('r') + QString::number(n)).toStdString();
    m_showFileName = m_fileName + "show";
    m_handleFileName = m_fileName + "handle";
}

// Pages made in the same second may draw the same number: take the first
// free set of three names.
bool ScanImage::claimFileNames()
{
    // Without its folder (the page list could not make one) a page has no files.
    if (m_folder.isEmpty())
        return false;
    // Each retry draws a new stamp and number.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (attempt > 0)
            chooseFileNames();
        const QString names[] = {qstr(m_fileName), qstr(m_showFileName), qstr(m_handleFileName)};
        int claimed = 0;
        // Claims in order and stops at the first name that PageFile::claim refuses.
        while (claimed < 3 && PageFile::claim(names[claimed]))
            ++claimed;
        if (claimed == 3)
            return true;
        // Only this attempt's names are removed. If the show name fails, claimed is 1 and only the
        // scan name goes.
        for (int i = 0; i < claimed; ++i)
            QFile::remove(names[i]);
    }
    return false;
}

void ScanImage::setImageLater(std::function<QImage()> pixels, unsigned dpi, int quality,
                              std::shared_ptr<PoolGate> room, qint64 bytes)
{
    // Joins any earlier intake first, so at most one task is pending when reset() replaces it.
    settle();
    m_intakeBytes = bytes;
    m_intake.reset(new PoolTask([this, pixels = std::move(pixels), dpi, quality] {
        // The flag is set by the destructor; a task not yet started skips the page entirely.
        if (m_dropIntake)
            return;
        // setImage and preHandle call settle(); this marker keeps them from waiting on the very
        // task that runs them.
        t_intakeOf = this;
        QImage image = pixels();
        // A null image stores nothing; intakeFailed reports it once the task is done.
        if (image.isNull())
            m_intakeFailed = true;
        else
            setImage(&image, dpi, quality);
        t_intakeOf = nullptr;
    }, std::move(room), bytes));
}

qint64 ScanImage::pendingBytes() const
{
    return m_intake && !m_intake->isDone() ? m_intakeBytes : 0;
}

void ScanImage::settle() const
{
    // On the intake thread itself, settle returns at once.
    if (m_intake && t_intakeOf != this)
        m_intake->wait();
}

void ScanImage::setImage(QImage *image, unsigned dpi, int quality)
{
    settle();
    qDebug("set image %s", m_fileName.c_str());
    if (!image) {
        qDebug("save image failed, because image is nullptr");
        return;
    }
    // The size is kept even when the files cannot be written, so getImageSize still reports it.
    m_imageWidth = image->width();
    m_imageHeight = image->height();

    if (!m_filesClaimed)
        m_filesClaimed = claimFileNames();
    if (!m_filesClaimed) {
        qDebug("save image path [%s] can't make", qPrintable(m_folder));
        return;
    }

    // There are 39.37 inches in a metre, so 300 dpi gives 11811 dots per metre.
    const int dpm = int(dpi * 39.37);
    image->setDotsPerMeterX(dpm);
    image->setDotsPerMeterY(dpm);
    if (m_medianBlur)
        handleMedianBlur(image, m_medianBlurSize);

    if (PageFile::writeJpeg(*image, qstr(m_fileName), quality))
        qDebug("save image to %s ok", m_fileName.c_str());
    else
        qDebug("save image failed");
    // The chain runs whether or not the write succeeded.
    preHandle();
}

void ScanImage::preHandle()
{
    settle();
    // Before the names are ours nothing may be written under them.
    QImage work;
    // Without claimed names, work stays a null image.
    if (m_filesClaimed)
        work.load(qstr(m_fileName));

    // Deskew only measures its angle. The rotation at the end turns by skew + right + fine angle,
    // after both crops.
    handleResetBGColor(&work);
    handleDeskew(&work);
    handleElimBorder(&work);
    handleManualElimBorder(&work);
    handleRote(&work, getRoteAngle(), true);
    // Swapping with an empty vector frees the luma memory, not just its contents.
    std::vector<unsigned char>().swap(m_workLuma);

    if (!m_filesClaimed || !PageFile::writeJpeg(work, qstr(m_handleFileName), 100))
        qDebug("save handle image failed");

    // A null work image gives a null preview.
    const QImage preview = work.isNull() ? QImage() : work.scaledToWidth(300, Qt::FastTransformation);
    if (m_filesClaimed && PageFile::writeJpeg(preview, qstr(m_showFileName), 70))
        qDebug("save show image to %s ok", m_showFileName.c_str());
    else
        qDebug("save show image failed");
}

// The shared luma when it belongs to image as it is now; otherwise emptied,
// and the step that uses it computes it.
std::vector<unsigned char> &ScanImage::workLuma(const QImage *image)
{
    // QImage changes its cacheKey when the pixels change or are replaced, so luma from an earlier
    // state is dropped.
    if (m_workLumaKey != image->cacheKey())
        m_workLuma.clear();
    return m_workLuma;
}

void ScanImage::handleResetBGColor(QImage *image)
{
    if (!m_resetBGColor)
        return;
    qDebug("%s[%s] handle reset background color", now().constData(), "ScanImage");
    if (!image) {
        qDebug("skip handle reset background color");
        return;
    }
    ImageHelper::Image_ResetBackcolor(image, m_bgColor, 3, workLuma(image));
    // The key is taken from the image as the step left it, so the next step reuses the buffer only
    // while the image is unchanged.
    m_workLumaKey = image->cacheKey();
}

void ScanImage::handleDeskew(QImage *image)
{
    if (!m_deskew) {
        // With deskew off, the rotation uses only the right and fine angles.
        m_skewAngle = 0;
        return;
    }
    qDebug("%s[%s] handle deskew: ", now().constData(), "ScanImage");
    if (!image || image->isNull()) {
        qDebug("skip handle deskew");
        return;
    }
    // Packed rows of luma, no padding, of a copy cleaned with a white
    // background reset (worked out from the luma alone).
    const int width = image->width();
    const int height = image->height();
    std::vector<unsigned char> pixels = ImageHelper::Image_ResetLuma(*image, 3, workLuma(image));
    m_workLumaKey = image->cacheKey();

    // Chooses SkewManager's method: the text projection or the edge fit.
    const bool isText = ImageFunctions::IsTextImage(pixels.data(), width, height);
    ImageData data;
    data.Load(pixels.data(), unsigned(width), unsigned(height), 1);
    SkewManager skew;
    double angle = 0.0;
    if (!skew.GetSkewAngle(isText, data, angle, 0))
        m_skewAngle = 0;
    else if (angle >= 0.01 || angle <= -0.01)
        m_skewAngle = int(-(angle * 180.0 / 3.141592653589793));
    else
        m_skewAngle = 0;
    qDebug("skew angle %d", m_skewAngle);
}

void ScanImage::handleElimBorder(QImage *image)
{
    if (!m_elimBorder)
        return;
    qDebug("%s[%s] handle elim black border", now().constData(), "ScanImage");
    if (!image || image->isNull()) {
        qDebug("skip handle elim black border");
        return;
    }
    // W was decoded from the unprocessed file and no earlier step changes
    // its size, so its pixels are those of the unprocessed page (ratio 1).
    qDebug("wait real handle");
    const QRect r = ImageHelper::Image_DetectMaxRect(image, true, workLuma(image));
    // Kept so that getElimBorderRect reports the detected crop.
    m_elimBorderRect = r;
    *image = ImageHelper::Image_Crop(std::move(*image), r);
}

QImage *ScanImage::toneAdjusted(const std::string &path, vonu_color_format fmt, bool fitToShowBox)
{
    auto *image = new QImage(qstr(path));
    // A file that does not load as RGB32, a missing one included, gives nullptr.
    if (image->format() != QImage::Format_RGB32) {
        qDebug("image format is %d not RGB32", int(image->format()));
        delete image;
        return nullptr;
    }
    if (fitToShowBox) {
        // Keeps the aspect within the show box, then scales to exactly that size.
        const QSize size = keepAspectRatio(image->width(), image->height(), m_showWidth, m_showHeight);
        *image = image->scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    // Contrast and brightness come first, then gamma, then the gray or mono conversion.
    handleContractAndBrightness(image, m_contrast, m_brightness);
    handleGamma(image, m_gamma);
    if (fmt == VONU_COLOR_GRAY)
        handleGray(image, GrayWeighted, 0.3, 0.59, 0.11);
    else if (fmt == VONU_COLOR_MONO)
        handleMono(image, 128);
    return image;
}

QImage *ScanImage::getShowImage(vonu_color_format fmt)
{
    settle();
    // Starts from the 300-pixel preview file, not from the processed page.
    QImage *image = toneAdjusted(m_showFileName, fmt, true);
    if (image)
        qDebug("generate show image in (%d, %d)", image->width(), image->height());
    return image;
}

QImage *ScanImage::getSaveImage(vonu_color_format fmt)
{
    settle();
    qDebug("get save image");
    // The full processed file, unscaled.
    return toneAdjusted(m_handleFileName, fmt, false);
}

// --- settings ---

void ScanImage::setContract(int contrast)
{
    settle();
    m_contrast = qBound(-100, contrast, 100);
}

void ScanImage::setBrightness(int brightness)
{
    settle();
    m_brightness = qBound(-100, brightness, 100);
}

void ScanImage::setGamma(int gamma)
{
    settle();
    // The default of 10 lies inside this 1..50 range.
    m_gamma = qBound(1, gamma, 50);
}

void ScanImage::setRightAngle(int angle)
{
    settle();
    // The remainder keeps its sign: 450 gives 90, and -90 stays -90.
    m_rightAngle = angle % 360;
    preHandle();
}

void ScanImage::rote90Left()
{
    // From 0, this gives -90.
    setRightAngle(m_rightAngle - 90);
}

void ScanImage::rote90Right()
{
    setRightAngle(m_rightAngle + 90);
}

void ScanImage::setFineAngle(int angle)
{
    settle();
    m_fineAngle = angle % 360;
    preHandle();
}

void ScanImage::setDeskew(bool on)
{
    settle();
    if (on == m_deskew)
        return;
    m_deskew = on;
    preHandle();
}

void ScanImage::setResetBGColor(bool on, unsigned colour)
{
    settle();
    // The colour is stored even when the flag is unchanged. It then takes effect at the next chain
    // run.
    m_bgColor = colour;
    if (on == m_resetBGColor)
        return;
    m_resetBGColor = on;
    preHandle();
}

void ScanImage::setMedianBlur(bool on, int size)
{
    settle();
    m_medianBlur = on;
    m_medianBlurSize = size;
    // The chain re-runs from the stored file; the median step itself runs only in setImage.
    preHandle();
}

void ScanImage::setElimBorder(bool on)
{
    settle();
    m_elimBorder = on;
    // Turning automatic removal on or off drops any manual rectangle.
    m_manualElimBorder = false;
    preHandle();
}

void ScanImage::setElimBorderRect(QRect rect)
{
    settle();
    m_elimBorderRect = rect;
    m_manualElimBorder = true;
    preHandle();
}

void ScanImage::setOCROut(bool on)
{
    settle();
    // No chain run, since nothing in the chain reads this flag.
    m_ocrOut = on;
}

} // namespace vonu
