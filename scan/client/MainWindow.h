#pragma once

#include "ImageFormats.h"
#include "Libimageprocess.h"
#include "PrivateFolder.h"
#include "libpolicy.h"
#include "tagSettingInfo.h"

#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QMessageBox>
#include <QRect>
#include <QString>
#include <QStringList>

#include <sane/sane.h>

#include <atomic>
#include <limits>
#include <memory>
#include <string>
#include <vector>

class BgWidget;
class CScanProgressCtrl;
class PreviewWidget;
class QThread;
class QTimer;
class Ui_MainWindow;
class VonuCombBoxItem;
class VonuCombobox;
class VonuScanSDK;

// The scanning application's one window and controller. Its code is split
// by concern: MainWindow.cpp (construction, start state, teardown),
// MainWindowClose.cpp, MainWindowFiles.cpp (shared files, temporary pages),
// MainWindowDiscovery.cpp, MainWindowPolicy.cpp, MainWindowCover.cpp,
// MainWindowScan.cpp (the scan job, pages in, preview), MainWindowPages.cpp,
// MainWindowViewer.cpp, MainWindowCrop.cpp, MainWindowBoxes.cpp,
// MainWindowSave.cpp, MainWindowAdvanced.cpp, MainWindowOcr.cpp; the form
// is MainWindow.ui.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    static MainWindow *getInstancePtr();
    static vonu::profile *getConfig();

    static std::string toLocalstdString(const QString &text);
    static QString toLocalQString(const std::string &text);

    // Despite the name, no mode 777 and no chmod program: opens the shared
    // file as helper::open_shared_file does (made 0666 when missing, set to
    // 0666 when our own, refused as a link, with a second name or when not
    // a regular file) and closes it again. On failure says which file and
    // why on standard error and in *problem; false.
    bool chmodFileTo777(QString path, QString *problem = nullptr);
    // Removes every file below path, links as links; folders stay.
    bool DelDir(const QString &path);

    vonu::policy_ptr getLastPolicy();

    // Members read by the widgets, the helpers and the other slices.
    QString defaultFileName;
    QString textColor, textGray, textMono;
    QString textFlatbed, textADF, textAuto;
    QString textPicture, textDocument, textAddPolicy, textLastConfig;
    QString textCustom;
    std::vector<std::string> imageFormatList;
    std::vector<std::string> resolutionList;
    std::vector<std::string> feederResolutionList;
    std::vector<std::string> colorList;
    std::vector<std::string> scanSourceList;
    std::vector<std::string> policyList;
    std::vector<std::string> paperSizeList;
    std::vector<std::string> paperUnitList;
    std::vector<std::string> qualityList;
    QString errorTitle;
    std::vector<std::string> tamsuResolutionList;
    std::vector<std::string> tamsuFeederResolutionList;
    QString currentModel;
    QString currentSource;
    std::vector<SANE_Device> vDevices;
    VonuScanSDK *pScanSDK = nullptr;
    tagSettingInfo info{};
    VonuCombobox *policyCombo = nullptr;
    BgWidget *bgWidget = nullptr;
    vonu::Libimageprocess imageprocess;
    QList<QString> leftPageFiles;
    // The running job's page files go into a folder of its own below
    // scan/tmp/; folders of earlier jobs that still hold pages the page list
    // did not take stay until teardown.
    std::unique_ptr<helper::PrivateFolder> jobFolder;
    std::vector<std::unique_ptr<helper::PrivateFolder>> keptJobFolders;
    QString lastScannerName;
    int selectedPage = -1;
    bool previewRunning = false;
    bool previewDone = false;
    bool addingPolicy = false;
    bool hasADF = true;
    bool noScannerShown = false;
    bool keepScanning = false;
    bool loadingPageValues = false;
    bool saveAsFinished = false;
    bool keepScanDialogShown = false;
    // The flatbed's scale; the advanced page divides by these.
    double mmPerPixelX = 216.0 / 268.0;
    double mmPerPixelY = 297.0 / 371.0;
    int pageCounter = 1;
    // Pages of this job the page list refused for want of a usable size;
    // told at the job's end with the pages the list lost or kept cut short.
    int unreadPages = 0;
    Ui_MainWindow *ui = nullptr;
    int currentPaperUnit = vonu::VONU_PAPER_MM;
    vonu::profile profile;
    // False when the profile file was there but could neither be read nor
    // copied aside: saving over it would lose every user's policies.
    bool profileSavable = true;
    // The printer list's time at the last listing; 0 before the first one
    // and after a dropped one, kNoPrinterList while the list cannot be opened.
    static constexpr long kNoPrinterList = std::numeric_limits<long>::min();
    std::atomic<long> printerListMtime{0};
    std::atomic<bool> scanning{false};
    std::atomic<bool> findingDevices{false};
    QThread *findThread = nullptr;
    QTimer *findTimer = nullptr;
    QThread *ocrThread = nullptr;
    QTimer *ocrTimer = nullptr;
    CScanProgressCtrl *progressCtrl = nullptr;
    QThread *progressThread = nullptr;

signals:
    void changeBGImage(QImage);
    void hideRoateButton(bool);
    void noScanneravilable();
    void previewWidgetChanged(PreviewWidget *);
    void scanFinished();
    void callbackWasErr(int);
    void loadPicSignal(QString, int, int);
    void closeDialog();
    void sigStartFindDev();
    void sigStopFindDev();
    void sigGetDevices(int);
    void previewImageChanged(QImage, int);
    void bigImageChanged(QImage, int);
    void sigShowDealingDialog();
    void sigHideDealingDialog();
    void genOCRFinished();
    void sigScanProgressCtrlStart();
    // A listing's result, handed from the discovery thread to the GUI thread.
    void sigDevicesListed(std::vector<SANE_Device> devices);

public slots:
    void initUIData();

    // discovery
    void onTimer();
    void onGetDevices();
    void onStartFindDev();
    void onStopFindDev();
    void noAvilableScanner();
    void setTipForCombox(int lastIndex);

    // policy panel
    void removePolicy(VonuCombBoxItem *item);

    // covers
    void dealwithErr(int code);
    void initCoverWidget();
    void showDealingDialog();
    void hideDealingDialog();

    // scan job
    void onErrCallback(int code);
    void onScanPageCompleteCallback(QString path, int width, int height);
    void onScanPageProgressCallback(int percent);
    void onScanJobCompleteCallback();
    void scanFinishedslot();
    void scanPreview();
    void loadPic(QString path, int width, int height);
    void slotScanProgressCtrlUpdate(int percent);

    // OCR
    void saveOcr();

    // page panel
    void showScanResultSlot();
    void manageScrollstuff(PreviewWidget *widget);
    void changeImageView(PreviewWidget *widget);
    void showImgDetailWidget(int index);
    void roatBigPic(int index);
    // The rectangle in pixels of the selected page as shown (turned).
    void setElimBorderRect(QRect rect);
    void setElimBorderCheakstats(int state);

    // scan job
    void scan(int t = 0);
    // Clears a preview flag no job holds any more, before a real scan.
    void forgetEndedPreview();
    void cancelScan();
    void ScanCancelSleep();
    void on_pb_scan_clicked();
    void on_btn_widget_imageProcess_scan_clicked();
    void on_pb_mainCancel_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Follows the cover: the window under it is locked while it is up.
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void applyDevices(std::vector<SANE_Device> devices);

    void on_cbx_scanners_currentIndexChanged(int index);
    void on_cbx_scanners_currentIndexChanged(const QString &name);

    void on_combo_policy_indexChanged(int index);
    void on_cbx_scanSource_currentIndexChanged(int index);
    void on_cbx_colorFormat_currentIndexChanged(int index);
    void on_cbx_saveType_currentIndexChanged(int index);
    void on_cbx_resolution_currentIndexChanged(int index);

    void on_btn_widget_imageprocess_cancel_clicked();
    void on_btn_widget_imageprocess_saveAs_clicked();

    // page panel
    void on_turnLeftBtn_clicked();
    void on_turnRightBtn_clicked();
    void on_upperBtn_clicked();
    void on_downBtn_clicked();
    void on_delete_current_page_btn_clicked();
    void on_lightnessSlider_valueChanged(int value);
    void on_constractSlider_valueChanged(int value);
    void on_jiupianSlider_valueChanged(int value);
    void on_jiupianCheckBox_stateChanged(int state);
    void on_ckb_ElimBorder_stateChanged(int state);
    void on_changeBgColorCheck_stateChanged(int state);
    void on_sldr_gamma_valueChanged(int value);
    void on_spx_gamma_valueChanged(double value);
    void on_pb_changeBGAll_clicked(bool checked);
    void on_pb_ElimBorder_clicked();
    void on_pb_viewDetail_clicked();

    // save
    void on_btn_widget_imageprocess_save_clicked();

    // advanced page
    void on_pb_advancedSettings_clicked();
    void on_btn_asConfirm_clicked();
    void on_btn_asDefault_clicked();
    void on_btn_asCancel_clicked();
    void on_btn_selectSaveFilePath_clicked();
    void on_cbx_as_paperType_currentIndexChanged(int index);
    void on_cbx_paperUnit_currentIndexChanged(int index);
    void on_spx_paperWidth_valueChanged(double value);
    void on_spx_paperHeight_valueChanged(double value);

    // OCR
    void on_pb_ocr_clicked();

private:
    // A box with one OK button; the text is shown as plain text.
    void showOkBox(QMessageBox::Icon icon, const QString &title, const QString &text);
    // showOkBox once the window is up: a box's own loop inside the
    // constructor would run the window's handlers before it is shown.
    void showOkBoxOnceUp(QMessageBox::Icon icon, const QString &title, const QString &text);
    // A box with Yes and No; true for Yes.
    bool askYesNo(QMessageBox::Icon icon, const QString &title, const QString &text);

private:
    void initUI();
    void initSignalAndSlot();
    void initVonusdk();
    void startDiscovery();
    void startProgressThread();
    void openSharedFiles();
    void stopThreads();

    void toPolicy(vonu::policy_ptr policy, QString name);
    void setPolicy(vonu::policy_ptr policy);
    // The Scan button's two modes: store the typed name as a new policy of
    // the scanner, or scan with the panel's settings.
    void storeNewPolicy();
    void scanFromPanel();
    // The name a new policy is stored under (reserved names get "#1", taken
    // ones the first free number); empty, and the user told, when refused.
    QString freePolicyName(QString name, const vonu::scanner_ptr &scanner);
    // False, with the user told, when a scan may not start now; asks about
    // held pages.
    bool panelMayScan();
    // Lightness, contrast and the background tools, which a mono scan has
    // no use for.
    void setLightnessToolsEnabled(bool enabled);
    vonu::scanner_ptr scannerOfCombo();
    // The profile file at start and at exit; a file that does not load is
    // copied aside before anything is saved over it, and the user is told.
    void loadProfile();
    void saveProfile();

    void genWaitingDialog();
    // OCR, the all-pages buttons and the background box of the page panel.
    void setPageToolsVisible(bool visible);
    void setCoverVisible(bool visible);
    // Buttons of the cover wide enough for their texts, the frame for them
    // and its lines.
    void fitCoverFrame();

    void initAdvancePage();

    // page panel
public:
    // A new 158 x 224 preview of a page; a bad index stops the program.
    QImage *getShowImage(int index);
    static int valueToInt(double value);
    static double valueToDouble(int value);

private:
    // The guards of every per-page handler: true when it may touch the page.
    bool pageHandlerMayRun();
    void refreshSelectedThumbnail();
    void turnSelectedPage(bool left);

    // save
public:
    bool verifySaveDir();
    void showSaveFinishDialog();
    void showSaveUnsuccsessDialog();
    // True when the page list holds a page; otherwise tells the user there
    // is nothing to save.
    bool hasPagesToSave();
    // Asks for a folder and takes it only when it passes the save folder
    // check (SaveFolder) and a file can be made in it.
    void chooseSaveDir();
    // The stored save folder, else the default one, whichever passes the
    // check first; empty when neither does.
    QString checkedSaveFolder();
    // fileName in the folder checkedSaveFolder() gives (alone when none
    // passes): what Save as proposes, for the pages and the OCR text.
    QString proposedSavePath(const QString &fileName);
    // The file name of the rule with its time filled in; empty (and the user
    // told) when the rule would lead outside the save folder.
    QString fileNameOfRule();
    // The last Save as wrote nothing although a file was chosen.
    bool saveAsFailed = false;
    // The save folder as verifySaveDir() found it (one that passed the
    // check), or -1; Save writes relative to it.
    int saveDirFd = -1;
    // Asks once when saving to path would replace files other than asked
    // (which the file dialog asked about); true to go on.
    bool replaceAllowed(const QString &path, const QString &asked);

    // advanced page
    void setParperSize();
    void saveAdvanceSetting();
    // The height the glass (297 mm) or the feeder (356 mm) takes.
    int heightLimitMm() const;
    // The scan area of a paper of widthMm x heightMm on the preview's
    // overlay: its rectangle from the top left corner and the size label.
    void showPaperOnOverlay(int widthMm, int heightMm);

    // OCR
    // Recognises the page of that index on the recognition thread.
    void genOCRFile(int page);
    // Disables every part of the window beside the cover, or enables it
    // again once no other reason holds it.
    void lockForRecognition(bool locked);
    // Reasons the parts of the window beside the cover are disabled; they
    // are enabled again only when none is left.
    enum LockReason { LockCover = 0x1, LockRecognition = 0x2 };
    void setLockReason(LockReason reason, bool on);
    int lockReasons = 0;
    // The failure box: what to install when missing names it, else that
    // the recognition failed.
    void showOcrFailed(const QString &missing = QString());
    // What the user has to install for text recognition, as the box says
    // it; empty when the OCR program and its data answer.
    QString ocrMissingText();
    // A click on the OCR button while it is off for want of the program:
    // the box that says what to install.
    void explainOcrUnavailable();
    // Waits for the recognition thread to end and deletes it; the work quits
    // the thread's loop itself when it is done.
    void finishOcrThread();
    // The folder of the running recognition, private to this user; empty
    // when none runs.
    QString ocrRunDir;
    bool ocrResult = false;
    // Why the last recognition failed, when something is missing.
    QString ocrMissing;

private:
    static MainWindow *_instancePtr;

public:
    // scan job
    void genSettingInfo();
    void genScaningDialog();
    void genDealingDialog();
    void genKeepScaningDialog();
    // Expected time of one page in ms, by family, colour mode and dpi.
    static int scanDurationMs(bool tamsuFamily, int colorMode, int dpi);
    // The first free name of name, base#1, base#2, ... among names.
    static QString recursivePolicyList(QString name, QStringList names, QString base, int n);
    // The page list holds scanned pages (a preview is not one).
    bool holdsScannedPages();
    // Asks whether to save the scanned pages, as the close does; false when
    // they stay (a failed or cancelled save), true when none are held, the
    // user let them go or they were saved (the window then is in its start
    // state).
    bool heldPagesMayGo();
    // After a refused start: pages waiting behind the keep-scanning cover
    // get it back, so they stay in sight.
    void coverWaitingPages();
    // Closes the cover on a scan that cannot start, tells why and brings
    // back what the window showed before.
    void refuseScan(const QString &why);
    // The job's folder goes once its pages are in the page list; one still
    // holding a page is kept until teardown.
    void releaseJobFolder();
    // This user's backend control files in scan/ (ControlFiles).
    static void removeControlFiles();
};

// scan job: the device of the running scan is of the Tamsu or Tovrel families.
extern bool g_bIsTamsuScan;

// Paper sizes by paper type (A4, B5, custom) in whole millimetres.
extern int def_vonu_papers[3][2];
