#pragma once

#include "ImageFormats.h"
#include "PixelAdjust.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vonu {

class PoolGate;
class PoolTask;

// One scanned page, kept on disk as three JPEG files in a folder of its page
// list: the page as scanned (after the median step), the processed page and a
// 300-pixel-wide preview. Geometry edits re-run the processing chain from the
// unprocessed file; tone edits and gray/mono rendering are applied only when
// an image is handed out.
class ScanImage
{
public:
    // The files go into folder, which must exist and be private to this
    // process (the page list's own folder).
    explicit ScanImage(const QString &folder);
    ~ScanImage();
    ScanImage(const ScanImage &) = delete;
    ScanImage &operator=(const ScanImage &) = delete;

    // Stores the page (stamping dpi and running the median step on image in
    // place) and runs the chain.
    void setImage(QImage *image, unsigned dpi, int quality);
    // setImage on the image pixels() makes, run on the global thread pool
    // once room lets bytes (the memory the work holds) more run; every
    // later use of the page (destruction included) waits for it first.
    // A null image (a file that did not decode) stores nothing and marks
    // the page unmade.
    void setImageLater(std::function<QImage()> pixels, unsigned dpi, int quality, std::shared_ptr<PoolGate> room,
                       qint64 bytes);
    // Memory held by intake work not yet finished; 0 once it is.
    qint64 pendingBytes() const;
    // Whether finished intake work had no image to store; the page list
    // drops such a page.
    bool intakeFailed() const { return pendingBytes() == 0 && m_intakeFailed; }
    // Waits for the intake work, if any.
    void settle() const;
    // The processing chain: background reset, deskew, border removal, manual
    // crop, rotation; rewrites the processed and preview files.
    void preHandle();

    void setContract(int contrast);
    void setBrightness(int brightness);
    void setGamma(int gamma);
    void setRightAngle(int angle);
    void rote90Left();
    void rote90Right();
    void setFineAngle(int angle);
    void setDeskew(bool on);
    void setResetBGColor(bool on, unsigned colour);
    void setMedianBlur(bool on, int size);
    void setElimBorder(bool on);
    void setElimBorderRect(QRect rect);
    void setOCROut(bool on);

    int getContrast() const { settle(); return m_contrast; }
    int getBrightness() const { settle(); return m_brightness; }
    int getGamma() const { settle(); return m_gamma; }
    int getRightAngle() const { settle(); return m_rightAngle; }
    int getFineAngle() const { settle(); return m_fineAngle; }
    int getSkewAngle() const { settle(); return m_skewAngle; }
    bool getDeskew() const { settle(); return m_deskew; }
    bool getResetBGColor() const { settle(); return m_resetBGColor; }
    bool getOCROut() const { settle(); return m_ocrOut; }
    bool getElimBorder() const { settle(); return m_elimBorder || m_manualElimBorder; }
    QSize getImageSize() const { settle(); return QSize(m_imageWidth, m_imageHeight); }
    QRect getElimBorderRect() const { settle(); return m_elimBorderRect; }
    int getRoteAngle() const { settle(); return m_skewAngle + m_rightAngle + m_fineAngle; }
    std::string getFileName() const { settle(); return m_fileName; }

    // New images owned by the caller; none when the stored file is not a
    // 32-bit image (missing or damaged).
    QImage *getShowImage(vonu_color_format fmt);
    QImage *getSaveImage(vonu_color_format fmt);

    // --- pixel operations on one image, in place ---
    static int checkBytesPerPixel(QImage *image);
    void handleContractAndBrightness(QImage *image, int contrast, int brightness);
    void handleGamma(QImage *image, int gamma);
    static void handleGray(QImage *image, GrayType type, double rw, double gw, double bw);
    static void handleMono(QImage *image, int gate);
    void handleMedianBlur(QImage *image, int size);
    void handleRote(QImage *image, int angle, bool crop);
    void handleManualElimBorder(QImage *image);
    QSize keepAspectRatio(int width, int height, int boxWidth, int boxHeight);
    void setShowSize(int width, int height, bool keep);

private:
    std::string m_fileName;
    std::string m_showFileName;
    std::string m_handleFileName;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    int m_showWidth = 0;
    int m_showHeight = 0;
    int m_contrast = 0;
    int m_brightness = 0;
    int m_gamma = 10;
    int m_rightAngle = 0;
    int m_skewAngle = 0;
    int m_fineAngle = 0;
    QRect m_elimBorderRect;
    bool m_deskew = false;
    bool m_elimBorder = false;
    bool m_manualElimBorder = false;
    bool m_resetBGColor = false;
    bool m_medianBlur = false;
    bool m_ocrOut = false;
    int m_medianBlurSize = 3;
    QRgb m_bgColor = 0xFFFFFFFF;
    QString m_folder;
    // The three names were claimed in the folder, so the files are ours.
    bool m_filesClaimed = false;
    // Luma of the chain's working image while preHandle runs (empty
    // otherwise), so its steps share one pass; m_workLumaKey is the cache key
    // of the image it belongs to.
    std::vector<unsigned char> m_workLuma;
    // The pool work of setImageLater; the page's fields are the pool
    // thread's until it is done.
    mutable std::unique_ptr<PoolTask> m_intake;
    qint64 m_intakeBytes = 0;
    std::atomic<bool> m_dropIntake{false};
    std::atomic<bool> m_intakeFailed{false};
    qint64 m_workLumaKey = 0;

    std::vector<unsigned char> &workLuma(const QImage *image);
    void chooseFileNames();
    bool claimFileNames();
    void handleResetBGColor(QImage *image);
    void handleDeskew(QImage *image);
    void handleElimBorder(QImage *image);
    QImage *toneAdjusted(const std::string &path, vonu_color_format fmt, bool fitToShowBox);
};

} // namespace vonu
