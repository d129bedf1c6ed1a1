#pragma once

#include "ImageFormats.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace helper {
class PrivateFolder;
}

namespace vonu {

class PoolGate;
class ScanImage;

// The scanning application's page list: the scanned pages in order, the
// selection and the output settings that apply to every page. Pages live on
// disk only; every image handed out is a new QImage the caller owns (delete it
// or give it back with endImage).
//
// The list, selection, append, per-page and setting operations and the OCR
// shell runner are in Libimageprocess*.cpp of this folder; saving and text
// recognition are defined with the document writers.
class Libimageprocess
{
public:
    Libimageprocess();
    ~Libimageprocess();
    Libimageprocess(const Libimageprocess &) = delete;
    Libimageprocess &operator=(const Libimageprocess &) = delete;

    // Settings back to their defaults; the pages stay.
    void initConfig();

    // --- the list and the selection ---
    int clearList();
    int getImageCount();
    // The folder of this list's page files, private to this process: made
    // below scan/tmp/ with the first page, removed when the list is emptied.
    // Empty while there is none.
    QString pageFolder() const;
    // Whether any page is still being made (appended from a scan engine
    // file, see appendRGBDataImage). Like getImageCount, it drops the pages
    // whose making failed (a JPEG file that did not decode).
    bool intakePending();
    bool checkIndexValidate(int index);
    bool checkIndexInValidate(int index);
    int setSelectedIndex(int index);
    int getSelectedIndex();
    int selectNextImage();
    int selectPrevImage();
    // 0 moved, 1 bad from, 2 bad to.
    int moveImage(int from, int to);
    int moveImageToNext(int index);
    int moveImageToPrev(int index);
    void removeImage(int index);

    // --- appending pages; each returns true when a page was appended (for
    // a JPEG page file: accepted, see below) ---
    // The caller keeps the image; it may be converted, turned upright and
    // stamped with the resolution in place.
    bool appendImage(QImage *image);
    // Rows of 3 x width bytes (colour scan) or width bytes (gray, mono).
    bool appendRGBDataImage(unsigned char *data, int width, int height);
    // The two page files of the scan engine are taken now (opened, their
    // size known, their names removed; their bytes read later): the page is
    // appended at once and made on the global thread pool, and every use of
    // it waits for that (see ScanImage::setImageLater).
    // Raw page file in the layout above; height 0 or less (length unknown
    // to the scanner) takes the whole rows the file holds. noSize tells a
    // page refused for want of a usable size (the file is then left); a
    // file that cannot be read or holds no bytes, and a file shorter than
    // its page (kept, the rest white), are counted for takeIntakeLosses.
    bool appendRGBDataImage(std::string path, int width, int height, bool *noSize = nullptr);
    // JPEG page file, scaled to width x height, or kept at the size its
    // header gives when either is 0 or less; noSize tells a header larger
    // than a page of this resolution can be (see largestPage) or a size too
    // large for one page. A file whose header does not read is refused and
    // counted for takeIntakeLosses. True means accepted (the header was
    // read): a file that then fails to decode on the pool is dropped from
    // the list with a warning, the other pages keeping their order; one
    // whose data ends before the JPEG end marker is kept as it decodes, with
    // a warning. Both are counted for takeIntakeLosses.
    bool appendRGBDataImageFromJpg(std::string path, int width, int height, bool *noSize = nullptr);
    // Any image file Qt reads; the file stays.
    bool appendImage(QString path);
    // Page files lost since the last call: undecodable counts those refused
    // because they cannot be read, hold no bytes or have a JPEG header that
    // does not read, and the JPEG pages accepted but gone from the list
    // because their decode on the pool failed; incomplete the JPEG pages
    // kept cut short; shortRaw the raw pages kept with a white rest. Pages
    // still being made are not counted yet: ask once intakePending is false.
    struct IntakeLosses
    {
        int undecodable = 0;
        int incomplete = 0;
        int shortRaw = 0;
    };
    IntakeLosses takeIntakeLosses();

    // --- per-page settings (false, 0 or an empty value for a bad index) ---
    bool setContract(int index, int contrast);
    bool setBrightness(int index, int brightness);
    bool setGamma(int index, int gamma);
    bool setFineAngle(int index, int angle);
    bool rote90Left(int index);
    bool rote90Right(int index);
    bool setDeskew(int index, bool on);
    bool setElimBorder(int index, bool on);
    bool setResetBGColor(int index, bool on, unsigned colour);
    void setElimBorderRect(int index, QRect rect);
    bool setOCROut(int index, bool on);
    int getContract(int index);
    int getBrightness(int index);
    int getGamma(int index);
    int getFineAngle(int index);
    int getRightAngle(int index);
    bool getDeskew(int index);
    bool getResetBGColor(int index);
    bool getOCROut(int index);
    bool getElimBorder(int index);
    QSize getImageSize(int index);
    QRect getElimBorderRect(int index);

    // --- global settings ---
    void setImageFormat(vonu_image_format format);
    void setColorFormat(vonu_color_format format);
    void setMediumType(vonu_medium_type type);
    void setPaperUnit(vonu_paper_unit unit);
    vonu_paper_unit getPaperUnit();
    void setPaperSize(unsigned width, unsigned height);
    unsigned getPaperWidth();
    unsigned getPaperHeight();
    void setDPI(unsigned dpi);
    unsigned getDPI();
    void setQuality(int quality);
    int getQuality();
    void setMultiColorOutColor(bool on);
    void setMultiColorOutGray(bool on);
    void setMultiColorOutMono(bool on);
    bool getMultiColorOutColor();
    bool getMultiColorOutGray();
    bool getMultiColorOutMono();
    bool setElimBorder(bool on);
    bool getElimBorder();
    bool setResetBGColor(bool on, unsigned colour);
    bool getResetBGColor();
    bool setMedianBlur(bool on, int size);
    void setDetectOrientation(bool on);
    void setOCROut(bool on);
    bool getOCROut();
    void setOCRLang(QString lang);
    QString getOCRLang();
    bool setGammaAll(int gamma);
    int getGammeAll();

    // --- images handed out (new, owned by the caller; none on failure) ---
    QImage *getShowImage(int index, int width, int height, vonu_color_format fmt);
    QImage *getShowImage(int width, int height, vonu_color_format fmt);
    QImage *getSaveImage(int index, vonu_color_format fmt);
    QImage *getSaveImage(vonu_color_format fmt);
    void endImage(QImage *image);

    // --- saving ---
    // Every final name save(path) writes (variants, page numbers,
    // extensions, the text file); the writers take their names from the
    // same functions. Each file is a new one renamed over its name.
    QStringList saveNames(const QString &path) const;
    // The extension, with its dot, of the format save() writes.
    QString saveExtension() const;
    bool save(QString path);
    bool saveImages(QString path, int quality, vonu_color_format format);
    bool saveImagesToSingleFile(QString path, const char *formatName, int quality,
                                vonu_color_format format);
    bool saveImagesToJPG(QString path, int quality, vonu_color_format format);
    bool saveImagesToPNG(QString path, int quality, vonu_color_format format);
    bool saveImagesToBMP(QString path, int quality, vonu_color_format format);
    bool saveImagesToTIF(QString path, int quality, vonu_color_format format);
    bool saveImagesToPDF(QString path, int quality, vonu_color_format format);
    bool saveImagesToOFD(QString path, int quality, vonu_color_format format);

    // --- text recognition ---
    bool saveImagesToTxt(QString path, int quality, QString language);
    bool getOCREnable(QString &version);
    QStringList getOCRSupportLang();
    bool ocr(int index, QString outFile, QString language, bool append);
    std::string convertQString(QString text);

    // --- the OCR program ---
    // Runs program with its arguments, without a shell. Standard output goes
    // to outFile (appended to when appendOut, else replaced) and standard
    // error to errFile; an empty name discards that stream. Returns the exit
    // status (0 = success), or -1 when the program could not run or crashed.
    static int systemsh(const QString &program, const QStringList &arguments,
                        const QString &outFile = QString(),
                        const QString &errFile = QString(), bool appendOut = false);
    // Turns image upright in place as the OCR program's orientation run
    // says; leaves it unchanged when the program is missing or fails.
    // Always false.
    static bool correctOrientation(QImage *image);

private:
    QList<ScanImage *> m_imageList;
    std::unique_ptr<helper::PrivateFolder> m_pageFolder;
    // Room of the pages being made on the pool; pages beyond it wait unread.
    std::shared_ptr<PoolGate> m_intakeRoom;
    // Intake losses not yet taken; the JPEG cut-short count is raised on
    // the pool.
    int m_undecodablePages = 0;
    int m_shortRawPages = 0;
    std::shared_ptr<std::atomic<int>> m_incompletePages;
    int m_selectedIndex = -1;
    vonu_image_format m_imageFormat = VONU_IMAGE_JPG;
    vonu_medium_type m_mediumType = VONU_MEDIUM_PAPER;
    vonu_color_format m_colorFormat = VONU_COLOR_COLOR;
    vonu_paper_unit m_paperUnit = VONU_PAPER_MM;
    unsigned m_dpi = 200;
    unsigned m_paperWidth = 210;
    unsigned m_paperHeight = 297;
    int m_quality = 70;
    bool m_multiColorOutColor = false;
    bool m_multiColorOutGray = false;
    bool m_multiColorOutMono = false;
    bool m_elimBorder = false;
    bool m_resetBGColor = false;
    int m_gammaAll = 10;
    bool m_medianBlur = false;
    int m_medianBlurSize = 3;
    bool m_detectOrientation = false;
    bool m_ocrOut = false;
    QString m_ocrLang;

    // The largest paper setPaperSize takes, in millimetres.
    static constexpr unsigned kLargestPaperWidth = 216;
    static constexpr unsigned kLargestPaperHeight = 356;

    // The largest page, in pixels, a scan at dpi can give: the largest
    // paper (216 x 356 mm) with half as much again, either way round.
    static QSize largestPage(unsigned dpi);

    // Brings image to the page code's form: 32 bits, the scan's colour
    // format, upright when asked. Touches no member, so a pool thread may
    // run it.
    static void prepare(QImage *image, vonu_color_format colour, bool upright);
    // Removes the pages whose making failed; the selection stays in range.
    void dropUnmadePages();
    // A new page with the list's median setting, appended and selected.
    ScanImage *appendNewPage();
    // Appends a page whose pixels make() builds on the pool.
    bool appendLater(std::function<QImage()> pixels, qint64 bytes);
    // The page at index after checkIndexValidate, or nullptr.
    ScanImage *pageAt(int index);
    // Runs edit on the page at index; false for an invalid index.
    bool editPage(int index, const std::function<void(ScanImage &)> &edit);
    // Runs edit on every page in order; false for an empty list.
    bool editEveryPage(const std::function<void(ScanImage &)> &edit);
};

} // namespace vonu
