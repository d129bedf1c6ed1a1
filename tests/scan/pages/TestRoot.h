#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A temporary install root (its path holds a space) that VONU_M9T4_ROOT
// points at while the object lives.
class TestRoot
{
public:
    TestRoot();
    ~TestRoot();

    bool isValid() const { return m_dir.isValid(); }
    QString path(const QString &relative) const;

    // Installs the built vonuocr as the OCR program, as the install does (or
    // with an empty data folder, where every run that needs data fails);
    // false when this machine has no tesseract with "osd" data.
    bool installOcr(bool withData = true);
    // What this machine's tesseract says of its own language data
    // (tesseract --list-langs): its folder, without a trailing slash, and
    // the languages there; both empty when there is no tesseract to ask.
    struct TesseractData
    {
        QString folder;
        QStringList languages;
    };
    static TesseractData tesseractData();
    // Files below scan/tmp/ (in the private folders of page lists and jobs
    // too) as paths relative to it, hidden ones included, sorted.
    QStringList tempFiles() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldRoot;
};
