#pragma once

#include <string>

// Loads a shared object only when the file is owned by root or by the
// user running the program and nobody else may write it. The check is made
// on the opened file and the loader is given that same file through
// /proc/self/fd, so the file cannot be swapped between check and load.
namespace TrustedLibrary {

// Why a file was not loaded.
enum class Refusal {
    None,
    Missing,
    Unreadable,
    // A link, a folder, a FIFO: nothing the administrator installed.
    NotRegular,
    ForeignOwner,
    WritableByOthers,
    // The loader refused it (not a library, a missing dependency).
    NotLoadable,
};

// The dlopen handle (RTLD_NOW), or null with the reason in *why (and, when
// given, in *refusal).
void* open(const std::string& path, std::string* why, Refusal* refusal = nullptr);

} // namespace TrustedLibrary
