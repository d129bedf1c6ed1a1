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

// Whether a save folder taken from the shared profile may be used at all.
// Every user may write the profile, and to root every root-owned folder is
// its own: for root it must lie inside root's home (from the password
// database), else documents of root's would land wherever a user points.
// Other users: always (open() decides).
bool storedFolderAllowed(const QString &folder);

} // namespace SaveFolder
