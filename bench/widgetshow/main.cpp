// vonu-widgetshow: shows the border dialog or the page viewer on drawn pages,
// for looking at them (and taking screenshots) outside the application.
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QTranslator>

#include "AddFunctionDialog.h"
#include "BgWidget.h"
#include "ImgDetailWidget.h"
#include "PreviewWidget.h"

namespace {

// A page with a border, some "text" bars and a picture block.
QImage drawnPage(int number, const QSize& size)
{
    // Geometry is in hundredths of the page width (u), so any size gives the same layout: at 268
    // wide, u is 2.68 and the 18 bars start at x 26.8, each 4.5u below the last, every fifth bar
    // (line % 5 == 4) shorter at 45u instead of 80u.
    QImage page(size, QImage::Format_RGB32);
    page.fill(QColor(250, 250, 246));
    QPainter p(&page);
    const double u = size.width() / 100.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    for (int line = 0; line < 18; ++line)
        p.drawRect(QRectF(10 * u, (12 + line * 4.5) * u, (line % 5 == 4 ? 45 : 80) * u, 1.6 * u));
    // The block's red part grows with the page number, 70 for page 0 up to 190 for page 3, so
    // pages tell apart; its top at 100u keeps it below the last bar, which ends near 90u.
    p.setBrush(QColor(70 + 40 * number, 120, 180));
    p.drawRect(QRectF(15 * u, 100 * u, 70 * u, 30 * u));
    p.setPen(Qt::black);
    QFont font;
    // The number printed is one-based, centred in the top tenth, in a font never below 8 px.
    font.setPixelSize(qMax(8, int(8 * u)));
    p.setFont(font);
    p.drawText(QRectF(0, 0, size.width(), 10 * u), Qt::AlignCenter, QString::number(number + 1));
    return page;
}

int showCrop()
{
    auto* dialog = new AddFunctionDialog;
    const QSize pageSize(2480, 3508);
    dialog->bgWidget->setBgImg(drawnPage(0, QSize(268, 371)));
    dialog->bgWidget->sizeLabel->hide();
    // Both factors are the drawn picture's size over the full page size, 268/2480 and 371/3508,
    // about 0.108 and 0.106.
    dialog->scaleX = 268.0 / pageSize.width();
    dialog->scaleY = 371.0 / pageSize.height();
    QObject::connect(dialog, &AddFunctionDialog::addFunctionDialogSaved, [](QRect r) {
        QTextStream(stdout) << "saved " << r.x() << ' ' << r.y() << ' ' << r.width() << ' ' << r.height() << '\n';
    });
    QObject::connect(dialog, &AddFunctionDialog::closeWithoutSave,
                     [](int state) { QTextStream(stdout) << "closed without save " << state << '\n'; });
    // The dialog deletes itself on close; no pointer to it is kept.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    QTextStream(stdout) << "title " << dialog->windowTitle() << '\n';
    return 0;
}

int showViewer()
{
    auto* viewer = new ImgDetailWidget;
    const int pages = 4;
    for (int i = 0; i < pages; ++i) {
        auto* thumb = new PreviewWidget;
        QObject::connect(thumb, &PreviewWidget::iGotClicked, viewer, &ImgDetailWidget::manageScrollstuff);
        // Each thumbnail is wired both ways with the viewer: its click goes to the viewer, and the
        // viewer's change signal reaches every thumbnail.
        QObject::connect(viewer, &ImgDetailWidget::previewWidgetChanged, thumb, &PreviewWidget::someoneGotClicked);
        thumb->addPicLabel(drawnPage(i, QSize(79, 112)), i);
        viewer->getListLayout()->addWidget(thumb);
    }
    // Changing the selected thumbnail redraws the large page for its pageIndex at 1240 by 1754.
    QObject::connect(viewer, &ImgDetailWidget::previewWidgetChanged, viewer, [viewer](PreviewWidget* w) {
        viewer->changeBGImg(drawnPage(w->pageIndex, QSize(1240, 1754)));
    });
    QObject::connect(viewer, &ImgDetailWidget::roat90, [](int index) {
        QTextStream(stdout) << "rotate " << index << '\n';
    });
    // The layout's item 1 is cast to PreviewWidget and its sendSignal is called before the viewer
    // is shown.
    auto* first = viewer->getListLayout()->itemAt(1)->widget();
    static_cast<PreviewWidget*>(first)->sendSignal();
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->show();
    QTextStream(stdout) << "title " << viewer->windowTitle() << '\n';
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows a scan dialog on drawn pages."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("dialog"), QStringLiteral("crop or viewer"));
    const QCommandLineOption catalog(QStringLiteral("catalog"), QStringLiteral("Translation catalog to load."),
                                     QStringLiteral("qm"));
    const QCommandLineOption shot(QStringLiteral("shot"),
                                  QStringLiteral("Save a picture of the screen to this file, then quit."),
                                  QStringLiteral("png"));
    const QCommandLineOption styleSheet(QStringLiteral("style-sheet"),
                                        QStringLiteral("Application style sheet file to apply."),
                                        QStringLiteral("qss"));
    const QCommandLineOption delay(QStringLiteral("delay"),
                                   QStringLiteral("Milliseconds to wait before the screen picture (default 800)."),
                                   QStringLiteral("ms"), QStringLiteral("800"));
    parser.addOption(catalog);
    parser.addOption(delay);
    parser.addOption(shot);
    parser.addOption(styleSheet);
    parser.process(app);

    QTranslator translator;
    if (parser.isSet(catalog)) {
        // A catalog that does not load ends the program with 1 before any dialog is made.
        if (!translator.load(parser.value(catalog))) {
            QTextStream(stderr) << "cannot load catalog " << parser.value(catalog) << '\n';
            return 1;
        }
        app.installTranslator(&translator);
    }
    const QStringList args = parser.positionalArguments();
    const QString which = args.value(0);
    // An unknown or missing dialog name prints the help and exits with status 2.
    if (which == QLatin1String("crop"))
        showCrop();
    else if (which == QLatin1String("viewer"))
        showViewer();
    else
        parser.showHelp(2);

    // The style sheet is read and applied after the dialog was made and shown; an unreadable file
    // ends with 1.
    if (parser.isSet(styleSheet)) {
        QFile file(parser.value(styleSheet));
        if (!file.open(QIODevice::ReadOnly)) {
            QTextStream(stderr) << "cannot read style sheet " << file.fileName() << '\n';
            return 1;
        }
        app.setStyleSheet(QString::fromUtf8(file.readAll()));
    }

    if (parser.isSet(shot)) {
        const QString path = parser.value(shot);
        // The whole screen is grabbed after --delay milliseconds, default 800; the program then
        // exits with 0, or 1 when the picture cannot be saved.
        QTimer::singleShot(parser.value(delay).toInt(), &app, [path] {
            const bool ok = QGuiApplication::primaryScreen()->grabWindow(0).save(path);
            QCoreApplication::exit(ok ? 0 : 1);
        });
    }
    // Without --shot the program runs until its last window closes.
    return app.exec();
}
