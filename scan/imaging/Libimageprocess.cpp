/*
 * Keeps the scanned pages as an ordered list of owned ScanImage objects, together with a selection
 * index into it and the output settings. Per-page calls go through pageAt and editPage, so a bad
 * index yields false, zero or an empty value instead of a page. Pages whose making on the pool
 * failed are removed by dropUnmadePages, which getImageCount, intakePending and takeIntakeLosses
 * each run first, so counts and the selection leave those pages out. Every reselection, move and
 * removal stores the selection through setSelectedIndex, which keeps it in range. Image getters
 * hand out QImage objects that the caller frees, for instance with endImage.
 */
#include "Libimageprocess.h"

#include "PrivateFolder.h"
#include "PoolGate.h"
#include "ScanImage.h"
#include "ScanPaths.h"

#include <QDebug>

namespace vonu {

namespace {

// Pages being made on the pool may hold this much memory together (a
// 1200-dpi colour page alone is about 400 MB raw).
constexpr qint64 kIntakeBytes = qint64(512) << 20;

const char *boolText(bool on)
{
    return on ? "true" : "false";
}

// A page's value, or what a bad index yields.
template <typename T>
T valueOf(const ScanImage *page, T (ScanImage::*get)() const, T invalid)
{
    // The member getter is called only when a page exists; pageAt has already warned about a bad
    // index, so each getter gets its fallback (0, false, QSize(-1, -1) or QRect()) with no further
    // check.
    return page ? (page->*get)() : invalid;
}

} // namespace

// The gate and the cut-short counter are held through shared_ptr, so every holder of a copy shares
// the same gate and the same count.
Libimageprocess::Libimageprocess()
    : m_intakeRoom(std::make_shared<PoolGate>(kIntakeBytes))
    , m_incompletePages(std::make_shared<std::atomic<int>>(0))
{
    // Needed for m_ocrLang, which has no in-class default; the other values restate the member
    // initializers.
    initConfig();
}

Libimageprocess::~Libimageprocess()
{
    qDebug("delete image process");
    // Pages are owned raw pointers, so each is deleted here; m_pageFolder, a member, is destroyed
    // only after this body, once the pages are gone.
    while (!m_imageList.isEmpty())
        delete m_imageList.takeFirst();
}

void Libimageprocess::initConfig()
{
    m_selectedIndex = -1;
    m_imageFormat = VONU_IMAGE_JPG;
    m_mediumType = VONU_MEDIUM_PAPER;
    m_colorFormat = VONU_COLOR_COLOR;
    m_paperUnit = VONU_PAPER_MM;
    m_dpi = 200;
    m_paperWidth = 210;
    m_paperHeight = 297;
    m_quality = 70;
    m_multiColorOutColor = false;
    m_multiColorOutGray = false;
    m_multiColorOutMono = false;
    m_elimBorder = false;
    m_resetBGColor = false;
    m_gammaAll = 10;
    m_medianBlur = false;
    m_medianBlurSize = 3;
    m_detectOrientation = false;
    m_ocrOut = false;
    m_ocrLang = QStringLiteral("chi_sim");
}

// --- the list and the selection ---

int Libimageprocess::clearList()
{
    // The page objects are deleted before the folder is released, and the return is always 0. The
    // selection is left as it was; getSelectedIndex later clamps it to -1 for the empty list.
    qDeleteAll(m_imageList);
    m_imageList.clear();
    m_pageFolder.reset();
    return 0;
}

QString Libimageprocess::pageFolder() const
{
    return m_pageFolder ? ScanPaths::pathOf(*m_pageFolder) : QString();
}

int Libimageprocess::getImageCount()
{
    // Dropping first keeps failed pages out of the count.
    dropUnmadePages();
    qDebug() << "list size " << m_imageList.size();
    return m_imageList.size();
}

bool Libimageprocess::intakePending()
{
    // The || short-circuits, so once one page is pending, pendingBytes is not asked of the rest.
    bool pending = false;
    for (const ScanImage *page : m_imageList)
        pending = pending || page->pendingBytes() > 0;
    // After the look: with nothing pending, every failed page is dropped.
    dropUnmadePages();
    return pending;
}

void Libimageprocess::dropUnmadePages()
{
    bool dropped = false;
    // Walking backwards keeps takeAt from shifting entries not yet visited. Example: failed pages
    // at 1 and 3 with selection 4 turn the selection into 3 and then 2, so the same page stays
    // selected.
    for (int i = m_imageList.size() - 1; i >= 0; --i) {
        if (!m_imageList.at(i)->intakeFailed())
            continue;
        delete m_imageList.takeAt(i);
        ++m_undecodablePages;
        // The selected page stays selected; a dropped one passes it on.
        if (i < m_selectedIndex)
            --m_selectedIndex;
        dropped = true;
    }
    // Clamped once after all removals; dropping the selected last page of five leaves index 4 on a
    // list of four, which becomes 3.
    if (dropped)
        setSelectedIndex(m_selectedIndex);
}

Libimageprocess::IntakeLosses Libimageprocess::takeIntakeLosses()
{
    // Dropping first moves JPEG pages that failed on the pool into the undecodable count before it
    // is read.
    dropUnmadePages();
    IntakeLosses losses;
    losses.undecodable = m_undecodablePages;
    // exchange reads and zeroes the counter in one atomic step, since pool work may raise it
    // meanwhile; the two plain counters are reset only here.
    losses.incomplete = m_incompletePages->exchange(0);
    losses.shortRaw = m_shortRawPages;
    m_undecodablePages = 0;
    m_shortRawPages = 0;
    return losses;
}

// Logs on every call, valid or not, so every per-page accessor leaves a trace.
bool Libimageprocess::checkIndexValidate(int index)
{
    if (index >= 0 && index < m_imageList.size()) {
        qDebug("index %d is validate", index);
        return true;
    }
    qWarning("index %d is invalidate", index);
    return false;
}

bool Libimageprocess::checkIndexInValidate(int index)
{
    return !checkIndexValidate(index);
}

// Clamps rather than rejects: with 5 pages, 7 gives 4 and -3 gives 0, and an empty list gives -1
// whatever is asked. The clamped value is stored and returned.
int Libimageprocess::setSelectedIndex(int index)
{
    const int n = m_imageList.size();
    int result = index;
    if (n < 1)
        result = -1;
    else if (index < 0)
        result = 0;
    else if (index >= n)
        result = n - 1;
    m_selectedIndex = result;
    qDebug("set selected index is %d, result is %d", index, result);
    return result;
}

int Libimageprocess::getSelectedIndex()
{
    // Re-clamps the stored value and writes it back, so after the list shrinks without a reselect
    // it reports a valid index, or -1.
    return setSelectedIndex(m_selectedIndex);
}

int Libimageprocess::selectNextImage()
{
    qDebug("select next image");
    // There is no wrap: past the last page the selection stays on the last.
    return setSelectedIndex(m_selectedIndex + 1);
}

int Libimageprocess::selectPrevImage()
{
    qDebug("select prev image");
    // At index 0 this stays at 0.
    return setSelectedIndex(m_selectedIndex - 1);
}

// Both indices must be within the current list. moveImageToNext on the last page and
// moveImageToPrev on page 0 therefore return 2 and change nothing.
int Libimageprocess::moveImage(int from, int to)
{
    qDebug("move image from %d to %d", from, to);
    const int n = m_imageList.size();
    if (from < 0 || from >= n) {
        qWarning("from index %d out of array size, move failed", from);
        return 1;
    }
    if (to < 0 || to >= n) {
        qWarning("to index %d out of array size, move failed", to);
        return 2;
    }
    // QList::move shifts the pages in between by one: [A,B,C] with from 0 and to 2 becomes
    // [B,C,A]. The selection then follows the moved page.
    m_imageList.move(from, to);
    m_selectedIndex = to;
    qDebug("move success, selectedIndex change to %d", to);
    return 0;
}

int Libimageprocess::moveImageToNext(int index)
{
    return moveImage(index, index + 1);
}

int Libimageprocess::moveImageToPrev(int index)
{
    return moveImage(index, index - 1);
}

void Libimageprocess::removeImage(int index)
{
    qDebug() << QStringLiteral("remove image at %1").arg(index);
    if (!checkIndexValidate(index))
        return;
    delete m_imageList.takeAt(index);
    // Only clamped: removing a page before the selected one leaves the index unchanged, so it then
    // names the page that followed.
    setSelectedIndex(m_selectedIndex);
    qDebug("image list size is %d, selected index is %d", m_imageList.size(), m_selectedIndex);
}

ScanImage *Libimageprocess::pageAt(int index)
{
    if (!checkIndexValidate(index))
        return nullptr;
    return m_imageList.at(index);
}

bool Libimageprocess::editPage(int index, const std::function<void(ScanImage &)> &edit)
{
    ScanImage *page = pageAt(index);
    if (!page)
        return false;
    // Callers' lambdas capture by reference, which holds because edit runs here, before editPage
    // returns.
    edit(*page);
    return true;
}

// False for an empty list; a null entry (never made here) ends the walk.
bool Libimageprocess::editEveryPage(const std::function<void(ScanImage &)> &edit)
{
    // Pages before a null entry have already been edited when the walk returns false.
    if (m_imageList.isEmpty())
        return false;
    for (ScanImage *page : qAsConst(m_imageList)) {
        if (!page)
            return false;
        edit(*page);
    }
    return true;
}

// --- per-page settings ---

bool Libimageprocess::setContract(int index, int contrast)
{
    return editPage(index, [&](ScanImage &page) { page.setContract(contrast); });
}

bool Libimageprocess::setBrightness(int index, int brightness)
{
    return editPage(index, [&](ScanImage &page) { page.setBrightness(brightness); });
}

bool Libimageprocess::setGamma(int index, int gamma)
{
    return editPage(index, [&](ScanImage &page) { page.setGamma(gamma); });
}

bool Libimageprocess::setFineAngle(int index, int angle)
{
    return editPage(index, [&](ScanImage &page) { page.setFineAngle(angle); });
}

bool Libimageprocess::rote90Left(int index)
{
    return editPage(index, [&](ScanImage &page) { page.rote90Left(); });
}

bool Libimageprocess::rote90Right(int index)
{
    return editPage(index, [&](ScanImage &page) { page.rote90Right(); });
}

bool Libimageprocess::setDeskew(int index, bool on)
{
    return editPage(index, [&](ScanImage &page) { page.setDeskew(on); });
}

bool Libimageprocess::setElimBorder(int index, bool on)
{
    return editPage(index, [&](ScanImage &page) { page.setElimBorder(on); });
}

bool Libimageprocess::setResetBGColor(int index, bool on, unsigned colour)
{
    return editPage(index, [&](ScanImage &page) { page.setResetBGColor(on, colour); });
}

void Libimageprocess::setElimBorderRect(int index, QRect rect)
{
    // No result is given, so a bad index is only logged by pageAt.
    if (ScanImage *page = pageAt(index))
        page->setElimBorderRect(rect);
}

bool Libimageprocess::setOCROut(int index, bool on)
{
    return editPage(index, [&](ScanImage &page) { page.setOCROut(on); });
}

int Libimageprocess::getContract(int index)
{
    return valueOf(pageAt(index), &ScanImage::getContrast, 0);
}

int Libimageprocess::getBrightness(int index)
{
    return valueOf(pageAt(index), &ScanImage::getBrightness, 0);
}

int Libimageprocess::getGamma(int index)
{
    return valueOf(pageAt(index), &ScanImage::getGamma, 0);
}

int Libimageprocess::getFineAngle(int index)
{
    return valueOf(pageAt(index), &ScanImage::getFineAngle, 0);
}

int Libimageprocess::getRightAngle(int index)
{
    return valueOf(pageAt(index), &ScanImage::getRightAngle, 0);
}

bool Libimageprocess::getDeskew(int index)
{
    return valueOf(pageAt(index), &ScanImage::getDeskew, false);
}

bool Libimageprocess::getResetBGColor(int index)
{
    return valueOf(pageAt(index), &ScanImage::getResetBGColor, false);
}

bool Libimageprocess::getOCROut(int index)
{
    return valueOf(pageAt(index), &ScanImage::getOCROut, false);
}

bool Libimageprocess::getElimBorder(int index)
{
    return valueOf(pageAt(index), &ScanImage::getElimBorder, false);
}

QSize Libimageprocess::getImageSize(int index)
{
    return valueOf(pageAt(index), &ScanImage::getImageSize, QSize(-1, -1));
}

QRect Libimageprocess::getElimBorderRect(int index)
{
    return valueOf(pageAt(index), &ScanImage::getElimBorderRect, QRect());
}

// --- global settings ---

void Libimageprocess::setImageFormat(vonu_image_format format)
{
    qDebug("set image format %d", int(format));
    m_imageFormat = format;
}

void Libimageprocess::setColorFormat(vonu_color_format format)
{
    qDebug("set color format %d", int(format));
    m_colorFormat = format;
}

void Libimageprocess::setMediumType(vonu_medium_type type)
{
    qDebug("set medium type %d", int(type));
    m_mediumType = type;
}

void Libimageprocess::setPaperUnit(vonu_paper_unit unit)
{
    qDebug("set paper unit %d", int(unit));
    m_paperUnit = unit;
}

vonu_paper_unit Libimageprocess::getPaperUnit()
{
    qDebug("get Paper Unit");
    return m_paperUnit;
}

void Libimageprocess::setPaperSize(unsigned width, unsigned height)
{
    // Millimetre limits are applied whatever m_paperUnit says; 0 becomes 1, so 0 x 400 becomes 1 x
    // 356 and 300 x 400 becomes 216 x 356.
    m_paperWidth = width == 0 ? 1 : qMin(width, kLargestPaperWidth);
    m_paperHeight = height == 0 ? 1 : qMin(height, kLargestPaperHeight);
}

unsigned Libimageprocess::getPaperWidth()
{
    return m_paperWidth;
}

unsigned Libimageprocess::getPaperHeight()
{
    return m_paperHeight;
}

void Libimageprocess::setDPI(unsigned dpi)
{
    qDebug("set dpi %u", dpi);
    // Clamped to 75..1200: 50 gives 75 and 2400 gives 1200.
    m_dpi = dpi < 75 ? 75 : (dpi > 1200 ? 1200 : dpi);
}

unsigned Libimageprocess::getDPI()
{
    return m_dpi;
}

void Libimageprocess::setQuality(int quality)
{
    // Out-of-range values are not clamped but stored as -1, so 120 and -5 both give -1.
    m_quality = (quality >= 0 && quality <= 100) ? quality : -1;
}

int Libimageprocess::getQuality()
{
    return m_quality;
}

void Libimageprocess::setMultiColorOutColor(bool on)
{
    qDebug("set multi color out color %s", boolText(on));
    m_multiColorOutColor = on;
}

void Libimageprocess::setMultiColorOutGray(bool on)
{
    qDebug("set multi color out gray %s", boolText(on));
    m_multiColorOutGray = on;
}

void Libimageprocess::setMultiColorOutMono(bool on)
{
    qDebug("set multi color out mono %s", boolText(on));
    m_multiColorOutMono = on;
}

bool Libimageprocess::getMultiColorOutColor()
{
    return m_multiColorOutColor;
}

bool Libimageprocess::getMultiColorOutGray()
{
    return m_multiColorOutGray;
}

bool Libimageprocess::getMultiColorOutMono()
{
    return m_multiColorOutMono;
}

bool Libimageprocess::setElimBorder(bool on)
{
    m_elimBorder = on;
    // The flag is stored even when the list is empty and the call returns false, so the flag alone
    // then carries the setting.
    return editEveryPage([&](ScanImage &page) { page.setElimBorder(on); });
}

bool Libimageprocess::getElimBorder()
{
    return m_elimBorder;
}

bool Libimageprocess::setResetBGColor(bool on, unsigned colour)
{
    m_resetBGColor = on;
    // As with setElimBorder, the flag and colour are applied to every page, and an empty list
    // returns false.
    return editEveryPage([&](ScanImage &page) { page.setResetBGColor(on, colour); });
}

bool Libimageprocess::getResetBGColor()
{
    return m_resetBGColor;
}

bool Libimageprocess::setMedianBlur(bool on, int size)
{
    m_medianBlur = on;
    m_medianBlurSize = size;
    // Both values are kept for the list even when no page exists to take them.
    return editEveryPage([&](ScanImage &page) { page.setMedianBlur(on, size); });
}

void Libimageprocess::setDetectOrientation(bool on)
{
    m_detectOrientation = on;
}

void Libimageprocess::setOCROut(bool on)
{
    qDebug("set OCR out %s", boolText(on));
    m_ocrOut = on;
}

bool Libimageprocess::getOCROut()
{
    return m_ocrOut;
}

void Libimageprocess::setOCRLang(QString lang)
{
    qDebug("set OCR lang %s", qPrintable(lang));
    m_ocrLang = lang;
}

QString Libimageprocess::getOCRLang()
{
    return m_ocrLang;
}

bool Libimageprocess::setGammaAll(int gamma)
{
    m_gammaAll = gamma;
    // Unlike editEveryPage, this skips null entries instead of stopping and returns true even for
    // an empty list.
    for (ScanImage *page : qAsConst(m_imageList)) {
        if (page)
            page->setGamma(gamma);
    }
    return true;
}

int Libimageprocess::getGammeAll()
{
    return m_gammaAll;
}

// --- images handed out ---

QImage *Libimageprocess::getShowImage(int index, int width, int height, vonu_color_format fmt)
{
    if (!checkIndexValidate(index)) {
        qWarning("index validate return nullptr");
        return nullptr;
    }
    ScanImage *page = m_imageList.at(index);
    if (!page) {
        qWarning("scan image at %d is null", index);
        return nullptr;
    }
    // The show size is set on the page before the image is asked for, so the returned image
    // follows width and height as ScanImage applies them.
    page->setShowSize(width, height, true);
    return page->getShowImage(fmt);
}

QImage *Libimageprocess::getShowImage(int width, int height, vonu_color_format fmt)
{
    // An empty list yields -1 here, which fails the index check and gives nullptr.
    return getShowImage(getSelectedIndex(), width, height, fmt);
}

QImage *Libimageprocess::getSaveImage(int index, vonu_color_format fmt)
{
    ScanImage *page = pageAt(index);
    if (!page)
        return nullptr;
    QImage *image = page->getSaveImage(fmt);
    if (!image)
        return nullptr;
    // A gray scan saves 8-bit and a mono scan 1-bit, whatever variant is
    // asked; gray wins over mono.
    if (m_colorFormat == VONU_COLOR_GRAY || fmt == VONU_COLOR_GRAY)
        *image = image->convertToFormat(QImage::Format_Indexed8);
    else if (m_colorFormat == VONU_COLOR_MONO || fmt == VONU_COLOR_MONO)
        *image = image->convertToFormat(QImage::Format_Mono);
    // The conversion replaced the pixels inside the caller-owned object, so the pointer is the
    // same one the page handed out.
    return image;
}

QImage *Libimageprocess::getSaveImage(vonu_color_format fmt)
{
    // Uses the clamped selection, as getShowImage does.
    return getSaveImage(getSelectedIndex(), fmt);
}

void Libimageprocess::endImage(QImage *image)
{
    // A null pointer is accepted; delete suits only images that the getters above hand out.
    if (!image)
        return;
    delete image;
    qDebug("delete image and reset pointer to nullptr");
}

} // namespace vonu
