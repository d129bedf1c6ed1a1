// scanApp's start as whoever runs it (the several-user test starts it as
// other users through setpriv): the start-up check as main runs it, then the
// window against the stand-in until its first listing, then its teardown.
// The install root and the stand-in's script come from the environment.
// Prints "start: go", "start: another" or "start: refused", one line per
// message box ("box: TEXT", also the start's own box when it shows one); exit 0 once the window was up and gone, 0 when
// another instance runs, 1 when refused, 2 when no scanner was listed.
// Argument (optional): how many scanners the stand-in's script lists (1).
#include "MainWindow.h"
#include "ScanWindowTest.h"
#include "ScriptedDialogs.h"
#include "StartupCheck.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    const int devices = argc > 1 ? std::atoi(argv[1]) : 1;
    const StartupCheck check = StartupCheck::run();
    if (check.outcome() != StartupCheck::Go) {
        const bool another = check.outcome() == StartupCheck::AnotherInstance;
        std::printf("start: %s\n", another ? "another" : "refused");
        if (check.tellsInBox())
            std::printf("box: %s\n", check.message().toUtf8().constData());
        std::fprintf(stderr, "%s\n", check.message().toUtf8().constData());
        return another ? 0 : 1;
    }
    std::printf("start: go\n");
    QApplication app(argc, argv);
    ScriptedDialogs dialogs;
    auto *window = new MainWindow;
    window->show();
    const bool listed = waitForDevices(*window, devices);
    delete window;
    for (const MessageBoxRequest &box : dialogs.messageBoxes)
        std::printf("box: %s\n", box.text.toUtf8().constData());
    std::fflush(stdout);
    return listed ? 0 : 2;
}
