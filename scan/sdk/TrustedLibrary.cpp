/*
 * Opens a shared object by descriptor and checks the opened file's type, owner and write
 * permissions. Only then does it hand that same descriptor to dlopen. Each refusal is reported
 * twice: as a text in *why and as a Refusal value.
 */
#include "TrustedLibrary.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace TrustedLibrary {

namespace {

Refusal refusalOfOpen(int error)
{
    // ENOENT and ENOTDIR mean the path leads to no file. Every other errno except ELOOP counts as
    // unreadable.
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return Refusal::Missing;
    case ELOOP: // a link, refused by O_NOFOLLOW
        return Refusal::NotRegular;
    default:
        return Refusal::Unreadable;
    }
}

} // namespace

void* open(const std::string& path, std::string* why, Refusal* refusal)
{
    Refusal refused = Refusal::None;
    // Non-blocking: a FIFO planted at the path must not hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    void* library = nullptr;
    if (fd < 0) {
        refused = refusalOfOpen(errno);
        *why = path + ": " + std::strerror(errno);
    } else {
        struct stat st;
        if (fstat(fd, &st) != 0) {
            refused = Refusal::Unreadable;
            *why = path + ": " + std::strerror(errno);
        } else if (!S_ISREG(st.st_mode)) {
            refused = Refusal::NotRegular;
            *why = path + ": not a regular file";
        } else if (st.st_uid != 0 && st.st_uid != geteuid()) {
            refused = Refusal::ForeignOwner;
            *why = path + ": owned by uid " + std::to_string(st.st_uid) + ", neither root nor this user";
        } else if (st.st_mode & (S_IWGRP | S_IWOTH)) {
            refused = Refusal::WritableByOthers;
            *why = path + ": writable by group or others";
        } else {
            const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd);
            library = dlopen(byDescriptor.c_str(), RTLD_NOW);
            if (!library) {
                refused = Refusal::NotLoadable;
                const char* error = dlerror();
                *why = path + ": " + (error ? error : "cannot be loaded");
            }
        }
        ::close(fd);
    }
    // Closing the descriptor does not unload a library that dlopen already mapped. why must point
    // to a string because every failure writes it, while refusal is optional.
    if (refusal)
        *refusal = refused;
    return library;
}

} // namespace TrustedLibrary
