#ifndef SCANSTYLESHEET_H
#define SCANSTYLESHEET_H

#include <QString>

// The scanning application's look: the sheet start-up installs on the whole
// application, and the two sheets the main settings panel's Cancel button
// alternates between.
namespace ScanStyleSheet {

QString application();
QString mainCancel(bool enabled);

} // namespace ScanStyleSheet

#endif // SCANSTYLESHEET_H
