/*
 * Settings window with one option, starting with the session. The check box mirrors whether the
 * autostart entry exists; OK writes the box to disk, while Cancel or closing the window discards
 * it. Both hide the window and re-read the entry, so the box always shows what is on disk when the
 * window is shown again.
 */
#include "AppSetting.h"

#include "DesktopScale.h"
#include "ui_AppSetting.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

const QString kEntryName = QStringLiteral("vonu-m9t4-tool-autostart.desktop");

QString autostartDir()
{
    return QDir::homePath() + QStringLiteral("/.config/autostart/");
}

} // namespace

AppSetting::AppSetting(QWidget *parent) : QWidget(parent), ui(new Ui::AppSetting)
{
    ui->setupUi(this);

    // Controls are scaled only on desktops wider than 1920 pixels, and before the size is fixed
    // below.
    if (DesktopScale::desktopWidth() > 1920) {
        ScaleControl(this);
        ScaleControl(ui->checkBoxAutoStart);
        ScaleControl(ui->pushButtonOK);
        ScaleControl(ui->pushButtonCancel);
    }
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
    // The window is fixed at its scaled size, so it cannot be resized.
    setFixedSize(width(), height());
    setWindowTitle(tr("设置"));
    DesktopScale::centre(this);

    ui->checkBoxAutoStart->setText(tr("开机启动"));
    ui->pushButtonOK->setText(tr("确定"));
    ui->pushButtonCancel->setText(tr("取消"));
    InitOption();
}

AppSetting::~AppSetting()
{
    delete ui;
}

bool AppSetting::ReadAutoStartOption()
{
    return QFile::exists(autostartDir() + kEntryName);
}

bool AppSetting::SaveAutoStartOption(bool on)
{
    const QString target = autostartDir() + kEntryName;
    if (on) {
        QDir().mkpath(autostartDir());
        // Copies the entry shipped beside the executable. QFile::copy does not overwrite, so an
        // entry already present is left as it is.
        return QFile::copy(QCoreApplication::applicationDirPath() + QLatin1Char('/') + kEntryName,
                           target);
    }
    return QFile::remove(target);
}

void AppSetting::InitOption()
{
    ui->checkBoxAutoStart->setChecked(ReadAutoStartOption());
}

void AppSetting::SaveOption()
{
    // A partially checked box counts as on.
    SaveAutoStartOption(ui->checkBoxAutoStart->checkState() != Qt::Unchecked);
}

void AppSetting::ScaleControl(QWidget *widget)
{
    const float factor = static_cast<float>(DesktopScale::desktopWidth() / 1920.0);
    widget->resize(DesktopScale::scaled(widget->width(), factor),
                   DesktopScale::scaled(widget->height(), factor));
    widget->move(DesktopScale::scaled(widget->x(), factor), DesktopScale::scaled(widget->y(), factor));
}

void AppSetting::closeEvent(QCloseEvent *event)
{
    // The close is refused and handled as Cancel, so the window only hides and stays alive.
    event->ignore();
    on_pushButtonCancel_clicked();
}

void AppSetting::on_pushButtonOK_clicked()
{
    hide();
    SaveOption();
    // Re-reading after the save makes a failed copy or removal show in the box.
    InitOption();
}

void AppSetting::on_pushButtonCancel_clicked()
{
    hide();
    InitOption();
}
