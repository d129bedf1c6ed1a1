#pragma once

// The print assistant after its QApplication exists: catalogs by locale, the
// logger, the single-instance check, the window (hidden with "-hide") and the
// event loop. Returns the process exit code.
int RunPrintAssistant(int argc, char **argv);
