#ifndef FORMTEXTS_H
#define FORMTEXTS_H

#include <QList>
#include <QString>
#include <QStringList>

// One message of the scanning application's catalogs as the texts fixture
// lists it: where the form shows it (objects and property, empty for messages
// of the code) and its three translations (empty where none exists).
struct FormText
{
    QString context;
    QStringList objects;
    QString property;  // "text", "title", "toolTip" or "windowTitle"
    QString source;
    QString chinese;
    QString english;
    QString russian;
};

// Reads tests/fixtures/scan-client/texts.tsv (through VONU_TEST_FIXTURES);
// an unreadable or malformed file gives an empty list.
QList<FormText> loadFormTexts();

#endif // FORMTEXTS_H
