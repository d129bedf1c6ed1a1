// vonuocr: the suite's OCR program. It hands its command line to the system's
// tesseract, found on PATH when it runs, so tesseract may be installed before
// or after the suite. No shell: the arguments go on as they came, apart from
// the two changes below.
#include "OcrCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

int main(int argc, char **argv)
{
    const std::string program = vonuocr::findOnPath("tesseract", std::getenv("PATH"));
    if (program.empty()) {
        std::fprintf(stderr, "vonuocr: tesseract not found on PATH; install the Debian package tesseract-ocr\n");
        return 127;
    }
    // Debian's tesseract runs OpenMP threads that spin while they wait: on a
    // busy machine one page then costs minutes of CPU instead of seconds.
    ::setenv("OMP_THREAD_LIMIT", "1", 0);

    std::vector<std::string> args = vonuocr::tesseractArguments(
        std::vector<std::string>(argv + 1, argv + argc), vonuocr::systemDataDir());
    std::vector<char *> argvOut;
    argvOut.push_back(const_cast<char *>(program.c_str()));
    for (std::string &arg : args)
        argvOut.push_back(&arg[0]);
    argvOut.push_back(nullptr);
    ::execv(program.c_str(), argvOut.data());
    std::fprintf(stderr, "vonuocr: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
    return 126;
}
