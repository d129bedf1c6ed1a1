#pragma once

#include "LibUsbBus.h"
#include "PrinterRecords.h"

#include <QList>
#include <QString>
#include <QWidget>

class Ui_Widget;

// The program title ("App" context): window and message box title.
QString UPDATEAPP_TITLE_NAME();

// The firmware updater's window: the USB queues of the printer list with
// their connection state, a firmware file, and Start.
class Widget : public QWidget
{
    Q_OBJECT

public:
    // Files above this size are refused before anything is read into memory.
    static constexpr qint64 kMaxFirmwareSize = 256 * 1024 * 1024;
    static constexpr int kTries = 3;
    static constexpr int kPauseUs = 100000;

    explicit Widget(QWidget *parent = nullptr, UsbBus &bus = LibUsbBus::instance());
    ~Widget() override;

    void InitLog();
    void InitUI();
    void InitDeviceTable();
    void RefreshDeviceTable();
    QList<stPrinterInfo> GetPrinterInfo();
    // 1 with the model's USB ids, -1 when the port's model is not the suite's.
    int GetPrinterVidPid(QString port, int &vid, int &pid);
    // The whole file in *buf (new[]; the caller frees it) and its size in len.
    bool CheckFWFile(QString path, char **buf, int &len);
    int ShowMessageBoxOk(QString text);
    int ShowMessageBoxOkCancel(QString text);

public slots:
    void on_buttonOK_clicked();
    void on_buttonBrowse_clicked();
    void on_buttonRefresh_clicked();

private:
    QString resultText(int result);

    Ui_Widget *ui;
    QList<stPrinterInfo> m_listPrinter;
    UsbBus &m_bus;
};
