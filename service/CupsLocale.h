#pragma once

#include <QProcessEnvironment>

// CUPS tools print their words in the language of their environment; the
// service reads them in the C locale's English, whatever its own language.
namespace CupsLocale {

// This process's environment with the C locale for messages.
QProcessEnvironment environment();

} // namespace CupsLocale
