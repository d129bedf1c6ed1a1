#pragma once

#include <QString>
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

    // Installs the system's tesseract as the OCR program with its language
    // data; false when this machine has no tesseract with "osd" data.
    bool installOcr();
    // Files in scan/tmp/, hidden ones included.
    QStringList tempFiles() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldRoot;
};
