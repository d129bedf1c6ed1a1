#include "TrustedLibrary.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace TrustedLibrary {

void* open(const std::string& path, std::string* why)
{
    // Non-blocking: a FIFO planted at the path must not hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *why = path + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat st;
    void* library = nullptr;
    if (fstat(fd, &st) != 0) {
        *why = path + ": " + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        *why = path + ": not a regular file";
    } else if (st.st_uid != 0 && st.st_uid != geteuid()) {
        *why = path + ": owned by uid " + std::to_string(st.st_uid) + ", neither root nor this user";
    } else if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        *why = path + ": writable by group or others";
    } else {
        const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd);
        library = dlopen(byDescriptor.c_str(), RTLD_NOW);
        if (!library) {
            const char* error = dlerror();
            *why = path + ": " + (error ? error : "cannot be loaded");
        }
    }
    ::close(fd);
    return library;
}

} // namespace TrustedLibrary
