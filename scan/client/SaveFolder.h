#pragma once

#include <QString>

// The save folder comes from the shared profile, which every user can
// write: it is used only where no other user can reach into it.
namespace SaveFolder {

// Opens folder when this user owns it and every folder from / down to it
// belongs to root or this user and can be written by nobody else (group or
// others, sticky or not), root included. Missing folders are made (0755)
// only below such a folder. Links on the way are resolved first; the walk
// itself follows none. The open descriptor, or -1.
int open(const QString &folder);

} // namespace SaveFolder
