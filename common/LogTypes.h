#pragma once

// Plain int enumerations: values outside the named ones are passed through
// and printed as "UNKNOWN".
enum LogLevel : int { DEBUG = 0, INFO = 1, WARN = 2, ERROR = 3 };

enum ModuleName : int {
    PrintDriver = 0,
    Monitor = 1,
    MonitorService = 2,
    PrintSetting = 3,
    ScanDriver = 4,
    ScanAPP = 5,
    ScanService = 6
};
