#pragma once

#include <QString>

// What stands at a name of scan/ that could not be used, without following
// a link, so that the user's box can say what it is and whose.
struct SharedEntry
{
    enum Kind { Missing, File, SecondName, Folder, Other };

    static SharedEntry at(const QString &path);

    Kind kind = Missing;
    // The owner's login name, or the number when it has none.
    QString owner;
};
