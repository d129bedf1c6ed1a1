#pragma once

// Printer states and error rows shown by the suite, and the maps from the
// printer's raw numbers to them. Free functions without state.

enum enPrinterStatus : int {
    StatusUnknown = 0,
    StatusVersionMismatch = 1,
    StatusOffline = 2,
    StatusReady = 3,
    StatusInitialize = 4,
    StatusBusy = 5,
    StatusCancelingJob = 6,
    StatusError = 7,
    StatusPrinting = 8,
    StatusScanning = 9,
    StatusCopying = 10,
    StatusReporting = 11,
    StatusSleeping = 12,
    StatusCleaning = 13,
    StatusAlignment = 14,
    StatusScanBack = 15,
    StatusDebug = 16
};

// A row of the error text table (0 to 99); 0 is a code that no map knows.
enum enErrorStatus : int {
    ErrorStatusUnknown = 0,
    ErrorStatusLast = 99
};

// Raw status byte of a plain status reply.
int GetPrinterStatusEnum(unsigned long raw);

// Supply type; every type is 0 to the suite.
int GetTonerTypeEnum(unsigned long type);

// Each program links its own revision of these two (the service's lives in
// ServiceStatusRevision.cpp).
int GetPrinterStatusEnum_Tamsu(unsigned long raw);
int GetErrorStatusEnum(unsigned long code);
