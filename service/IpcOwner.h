#pragma once

#include <sys/ipc.h>
#include <sys/types.h>
#include <unistd.h>

// System V objects live under fixed keys that any user can take first. One
// counts as the caller's own only when the caller's user made it and owns
// it: the maker may hand the ownership to anybody and still change or
// remove the object.
inline bool isOwnIpcObject(const ipc_perm &perm)
{
    const uid_t me = ::geteuid();
    return perm.uid == me && perm.cuid == me;
}
