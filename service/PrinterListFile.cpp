#include "PrinterListFile.h"

#include "PublishedFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

#include <cstdio>

bool PrinterListFile::write(const QString &path, const QList<stPrinterInfo> &infos)
{
    // Build the new file next to the old one, then rename it over, so a
    // reader sees either the old or the new list, never half of one.
    const QFileInfo target(path);
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                        + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return false;
    QFile old(path);
    if (old.open(QIODevice::ReadOnly)) {
        if (temp.write(old.readAll()) < 0)
            return false;
    }
    temp.close();

    {
        QSettings ini(temp.fileName(), QSettings::IniFormat);
        ini.setIniCodec("utf-8");
        ini.setValue(QStringLiteral("Main/Count"), QString::number(infos.size()));
        for (int i = 0; i < infos.size(); ++i) {
            const stPrinterInfo &info = infos.at(i);
            ini.beginGroup(QString::asprintf("printer_%d", i));
            ini.setValue(QStringLiteral("Name"), info.strName);
            ini.setValue(QStringLiteral("Model"), info.enType);
            ini.setValue(QStringLiteral("ConnectType"), QString::number(info.iConnectType));
            ini.setValue(QStringLiteral("Port"), info.strPort);
            ini.setValue(QStringLiteral("URI"), info.strURI);
            ini.endGroup();
        }
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return false;
    }

    if (!QFile::setPermissions(temp.fileName(), PublishedFile::mode()))
        return false;
    if (std::rename(QFile::encodeName(temp.fileName()).constData(),
                    QFile::encodeName(path).constData())
        != 0)
        return false;
    temp.setAutoRemove(false);
    return true;
}
