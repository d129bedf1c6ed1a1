#pragma once

#include "PrinterList.h"
#include "PrinterTextTables.h"

#include <QList>
#include <QSystemTrayIcon>
#include <QWidget>

namespace Ui {
class VonuPrinterToolWidget;
}
class AppSetting;
class QAction;
class QCloseEvent;
class QMenu;
class QThread;
class TrdDeviceManage;
class TrdGetPrinterStatus;

// The translated program title: window title, tray tooltip, message boxes.
QString APP_TITLE_NAME();

// Main window of the print assistant and owner of everything it runs: the
// printer table, the tray icon with its menu, the shared printer list, the
// list worker and one status worker per printer index, each on its thread.
class VonuPrinterToolWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VonuPrinterToolWidget(QWidget *parent = nullptr);
    ~VonuPrinterToolWidget() override;

    // Offered helpers: open a file, or a folder tree, to every user.
    static bool ChmodFile(QString path);
    static void ChmodVendorPath(QString dir);

signals:
    void SgnManageThreadStart();
    void SgnStatusThreadStart();
    void SgnThreadQuit();

public slots:
    void SlotActivatedTrayIcon(QSystemTrayIcon::ActivationReason reason);
    void SlotTrayActionShow();
    void SlotTrayActionUpdateFW();
    void SlotTrayActionSetting();
    void SlotTrayActionExit();
    void SlotUpdatePrinterStatus(int row);
    void SlotUpdatePrinterList();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void InitConfig();
    void InitLanguage();
    void InitString();
    void InitDeviceTable();
    void InitTrayIcon();
    void InitThread();
    QString GetRemainInkStr_IIC(unsigned long level);
    QString GetRemainInkStr_CISS(unsigned long flag);
    QString SuppliesText(const stPrinterManager &entry);
    // Supplies and state texts of a row from its entry, with or without the
    // tray balloon of an error or warning.
    void ShowRowState(int row, const stPrinterManager &entry, bool balloons);
    void ShowBalloon(const QString &title, const QString &text, QSystemTrayIcon::MessageIcon icon);
    void DebugOutputPrinterInfo();
    void DebugOutputPrinterStatus(int row);
    void CleanTempFile();
    void StopWorker(QThread *thread, QObject *worker);

    Ui::VonuPrinterToolWidget *ui;
    QSystemTrayIcon *m_pTrayIcon = nullptr;
    QMenu *m_pTrayMenu = nullptr;
    QAction *m_pActionShow = nullptr;
    QAction *m_pActionUpdateFW = nullptr;
    QAction *m_pActionSetting = nullptr;
    QAction *m_pActionExit = nullptr;
    QList<TrdGetPrinterStatus *> m_listStatusWorker;
    QList<QThread *> m_listStatusThread;
    TrdDeviceManage *m_pDeviceManage = nullptr;
    QThread *m_pManageThread = nullptr;
    AppSetting *m_pAppSetting = nullptr;
    PrinterList m_listPrinter;
    int m_iServedCount = 0;
    int m_iTextColumn = 0;
    QString m_strStatusTable[PrinterTextTables::kStatusRows][2];
    QString m_strHintTable[PrinterTextTables::kErrorRows][2];
    QString m_strErrorTable[PrinterTextTables::kErrorRows][2];
};
