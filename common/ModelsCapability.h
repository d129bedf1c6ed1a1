#pragma once

#include <QString>

// Capability questions about a model, by display name (case-insensitive,
// whole name). A model not in the table answers false.
class ModelsCapability
{
public:
    static bool IsWifiSupported(const QString &model);
    static bool IsTamsuPrinter(const QString &model);
    static bool IsNetworkSupported(const QString &model);
    static bool IsTovrelPrinter(const QString &model);
    static bool IsTovrelIICPrinter(const QString &model);
    static bool IsTovrelCISSPrinter(const QString &model);
    static bool IsSupportSilent(const QString &model);
    static bool IsTamsuORTovrelPrinter(const QString &model);
    static bool IsHttpsScan(QString model);
    static bool IsSupportDADF(const QString &model);
    static bool IsSupportZFFunc(const QString &model);
    static bool IsSupportEncrypt(const QString &model);

private:
    static bool hasAnyFlag(const QString &model, unsigned int mask);
};
