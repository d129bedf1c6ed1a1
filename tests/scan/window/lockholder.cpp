// Takes the single-instance lock on argv[1] the way scanApp does, prints
// "running" or "holding", and when holding waits until stdin closes.
#include "SingleInstance.h"

#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    std::string why;
    const int running = already_running(argv[1], &why);
    if (running < 0) {
        std::fprintf(stderr, "cannot take the lock: %s\n", why.c_str());
        return 1;
    }
    if (running) {
        std::puts("running");
        return 0;
    }
    std::puts("holding");
    std::fflush(stdout);
    char byte;
    while (read(0, &byte, 1) > 0) {
    }
    return 0;
}
