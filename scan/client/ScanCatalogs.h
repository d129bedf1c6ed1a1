#ifndef SCANCATALOGS_H
#define SCANCATALOGS_H

#include <QLocale>
#include <QString>

// The two compiled-in catalogs the scanning application loads for a
// language: its own and the toolkit's. Chinese of every country and Russian
// have their own; every other language reads English.
struct ScanCatalogs
{
    QString application;
    QString qt;

    static ScanCatalogs forLanguage(QLocale::Language language);
};

#endif // SCANCATALOGS_H
