// The cover over the window: its reset, the searching and processing set-ups,
// and the error report of the scan job.
#include "MainWindow.h"

#include "BgWidget.h"
#include "PaintingWidget.h"
#include "ScanPaths.h"
#include "ui_MainWindow.h"

#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>

namespace {

// The frame's place in the form; a cover whose buttons need more widens it.
const QRect kCoverFrame(111, 150, 276, 161);

} // namespace

void MainWindow::fitCoverFrame()
{
    // Measured with the style sheet's fonts and paddings, also before the
    // cover first shows.
    ui->cover_frame_center->ensurePolished();
    // The form leaves the row's gaps to the style, whose per-control
    // spacing between push buttons is none: take its layout spacing.
    const int gap = style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, ui->cover_frame_center);
    ui->gridLayout->setHorizontalSpacing(gap >= 0 ? gap : ui->gridLayout_2->horizontalSpacing());
    int needed = 0;
    int shown = 0;
    QPushButton *const buttons[] = {ui->pb_coverLeft, ui->pb_coverBlock, ui->pb_coverRight_1, ui->pb_coverRight_2};
    for (QPushButton *button : buttons) {
        if (button->isHidden())
            continue;
        // Translated texts are longer than the form's 50 pixels. The
        // maximum grows too: a button wider than its column would cover
        // the layout's gap to its neighbour.
        button->setMinimumWidth(qMax(button->minimumWidth(), button->sizeHint().width()));
        button->setMaximumWidth(qMax(button->maximumWidth(), button->minimumWidth()));
        needed += button->minimumWidth();
        ++shown;
    }
    needed += ui->gridLayout->horizontalSpacing() * qMax(0, shown - 1);
    // The question on one line where the window leaves room; longer wraps.
    for (QLabel *label : {ui->cover_text_top, ui->cover_text_center, ui->cover_text_bottom})
        needed = qMax(needed, label->fontMetrics().horizontalAdvance(label->text()));
    const QMargins margins = ui->cover_frame_center->layout()->contentsMargins();
    needed = qMin(needed + margins.left() + margins.right() + 12, width() - 20);
    if (needed > kCoverFrame.width()) {
        const int left = qMax(0, kCoverFrame.center().x() - needed / 2);
        ui->cover_frame_center->setGeometry(left, kCoverFrame.y(), needed, kCoverFrame.height());
    }
}

void MainWindow::setLockReason(LockReason reason, bool on)
{
    lockReasons = on ? (lockReasons | reason) : (lockReasons & ~reason);
    // Only the panels: a control disabled for its own reason (the scanner box
    // during a job, OCR without its program) keeps that state when they come
    // back.
    const QList<QWidget *> parts = ui->centralwidget->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *part : parts) {
        if (part != ui->cover_widget)
            part->setEnabled(lockReasons == 0);
    }
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The cover stops only the mouse: keys would reach Scan, Cancel or the
    // page tools under it.
    if (ui && watched == ui->cover_widget) {
        if (event->type() == QEvent::ShowToParent)
            setLockReason(LockCover, true);
        else if (event->type() == QEvent::HideToParent)
            setLockReason(LockCover, false);
    }
    // A disabled button gets no click; without this its press would say
    // nothing at all.
    if (ui && watched == ui->pb_ocr && event->type() == QEvent::MouseButtonRelease && !ui->pb_ocr->isEnabled()
        && lockReasons == 0 && ui->pb_ocr->rect().contains(static_cast<QMouseEvent *>(event)->pos()))
        explainOcrUnavailable();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::initCoverWidget()
{
    ui->cover_widget->hide();
    QPushButton *const buttons[] = {ui->pb_coverLeft, ui->pb_coverBlock, ui->pb_coverRight_1, ui->pb_coverRight_2};
    for (QPushButton *button : buttons) {
        button->hide();
        disconnect(button, nullptr, this, nullptr);
        disconnect(this, nullptr, button, nullptr);
    }
    ui->pgb_scanProgress->hide();
    ui->cover_frame_center->setGeometry(kCoverFrame);
    ui->cover_text_center->setWordWrap(true);
    ui->cover_text_top->setText(QString());
    ui->cover_text_center->setText(QString());
    ui->cover_text_bottom->setText(QString());
}

void MainWindow::genWaitingDialog()
{
    initCoverWidget();
    ui->cover_text_center->setText(tr("Find Dev......"));
}

void MainWindow::genScaningDialog()
{
    initCoverWidget();
    ui->pb_coverRight_2->setText(tr("cancel"));
    ui->pb_coverRight_2->show();
    fitCoverFrame();
    ui->cover_text_center->setText(tr("scanning..."));
    ui->pgb_scanProgress->setFormat(tr("page ") + QString::number(pageCounter) + tr(":") + QStringLiteral("%p%"));
    ui->pgb_scanProgress->show();
    connect(ui->pb_coverRight_2, &QPushButton::clicked, this, &MainWindow::cancelScan);
    connect(this, &MainWindow::closeDialog, ui->cover_widget, &QWidget::hide);
}

void MainWindow::genDealingDialog()
{
    initCoverWidget();
    ui->cover_text_center->setText(tr("dealing..."));
}

void MainWindow::genKeepScaningDialog()
{
    initCoverWidget();
    keepScanDialogShown = true;
    ui->cover_text_center->setText(tr("Scan finished,is continue scan?"));
    // The catalogs carry the two parts without their blanks.
    ui->cover_text_bottom->setText(tr("Has been scaned ").trimmed() + QLatin1Char(' ')
                                   + QString::number(imageprocess.getImageCount()) + QLatin1Char(' ')
                                   + tr(" pages").trimmed());
    ui->pb_coverLeft->setText(tr("continue scan"));
    // At least 86 pixels, and wide enough for the translated text.
    ui->pb_coverLeft->setMinimumWidth(86);
    ui->pb_coverLeft->show();
    ui->pb_coverRight_1->setText(tr("save"));
    ui->pb_coverRight_1->show();
    ui->pb_coverRight_2->setText(tr("finish"));
    ui->pb_coverRight_2->show();
    fitCoverFrame();
    ui->cover_widget->show();
    connect(ui->pb_coverRight_2, &QPushButton::clicked, ui->cover_widget, &QWidget::hide);
    connect(ui->pb_coverRight_2, &QPushButton::clicked, this, &MainWindow::showScanResultSlot);
    connect(ui->pb_coverRight_1, &QPushButton::clicked, ui->cover_widget, &QWidget::hide);
    connect(ui->pb_coverRight_1, &QPushButton::clicked, this, [this] {
        on_btn_widget_imageprocess_save_clicked();
        // A save that did not happen keeps the pages: show them, so the user
        // can try again from the page panel.
        if (imageprocess.getImageCount() > 0)
            showScanResultSlot();
    });
    connect(ui->pb_coverLeft, &QPushButton::clicked, this, [this] {
        forgetEndedPreview();
        scan();
    });
    connect(this, &MainWindow::closeDialog, ui->cover_widget, &QWidget::hide);
}

void MainWindow::showDealingDialog()
{
    qDebug() << "showDealingDialog()";
    setCursor(Qt::WaitCursor);
}

void MainWindow::hideDealingDialog()
{
    qDebug() << "hideDealingDialog()";
    setCursor(Qt::ArrowCursor);
    ui->cover_widget->hide();
}

void MainWindow::dealwithErr(int code)
{
    emit closeDialog();
    qDebug() << "errCode" << code;
    if (previewRunning)
        initUIData();
    QString text;
    switch (code) {
    case -1:
        break;
    case 9:
        text = tr("sane_start err:Error during device I/O");
        break;
    case 3:
        text = tr("Device busy");
        break;
    case 6:
        text = tr("Document feeder jammed");
        break;
    case 7:
        text = tr("feeder is out");
        break;
    case 11:
        // The engine could not make a page file in the job's folder.
        text = tr("The scanned page could not be stored in %1. Free some disk space there or ask the "
                  "administrator, then scan again.")
                   .arg(vonu::ScanPaths::tempDir());
        break;
    case 2: {
        auto *box = new QMessageBox(this);
        box->setWindowTitle(tr("Operation was cancelled"));
        box->setText(tr("Scan task is being canceled..."));
        box->setIcon(QMessageBox::Information);
        box->setStandardButtons(QMessageBox::NoButton);
        box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        box->show();
        // One timer owned by the box: it accepts and deletes once, and goes
        // with the box should the window go first.
        QTimer::singleShot(3000, box, [box] {
            box->accept();
            box->deleteLater();
        });
        ui->pb_scan->setEnabled(false);
        ui->cbx_scanners->setEnabled(false);
        QTimer::singleShot(3000, this, &MainWindow::ScanCancelSleep);
        break;
    }
    default:
        text = tr("unknown error") + QStringLiteral(":") + QString::number(code);
        break;
    }
    if (!text.isEmpty()) {
        showOkBox(QMessageBox::Warning, errorTitle,
                  text);
    }
    if (ui->widget_mainFrame->isVisible() && bgWidget->paintingWidget->isHidden())
        ui->cbx_scanners->setEnabled(true);
}

void MainWindow::ScanCancelSleep()
{
    ui->pb_scan->setEnabled(true);
    ui->cbx_scanners->setEnabled(true);
}

void MainWindow::on_pb_mainCancel_clicked()
{
    if (askYesNo(QMessageBox::Warning, tr("tip"), tr("confirm_operation")))
        initUIData();
}
