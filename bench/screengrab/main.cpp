// vonu-screengrab OUT.png: saves the whole screen of $DISPLAY as a picture,
// for screenshots of a program running under xvfb-run.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vonu-screengrab OUT.png\n");
        return 2;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || !screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "vonu-screengrab: could not grab the screen into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
