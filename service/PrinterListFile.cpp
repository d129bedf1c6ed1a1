#include "PrinterListFile.h"

#include "PublishedFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool fail(QString *why, const QString &text)
{
    if (why)
        *why = text;
    return false;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Every key of the file at path with its value; false when it does not read
// whole as an INI file.
bool readValues(const QString &path, QMap<QString, QString> *values)
{
    // Parsed from a copy of its own: QSettings keeps, for the whole process,
    // what it last parsed of a path and parses it again only when its size
    // or time changed, so a file damaged after some reader had parsed it
    // could pass for good, and one that failed once reads as empty and good.
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    QTemporaryFile copy;
    if (!file.open(QIODevice::ReadOnly) || !copy.open() || copy.write(file.readAll()) < 0 || !copy.flush())
        return false;
    QSettings ini(copy.fileName(), QSettings::IniFormat);
    ini.setIniCodec("utf-8");
    const QStringList keys = ini.allKeys(); // groups are parsed only when asked for
    if (ini.status() != QSettings::NoError)
        return false;
    if (values) {
        for (const QString &key : keys)
            values->insert(key, ini.value(key).toString());
    }
    return true;
}

} // namespace

bool PrinterListFile::readable(const QString &path)
{
    return readValues(path, nullptr);
}

bool PrinterListFile::holds(const QString &path, const QList<stPrinterInfo> &infos)
{
    QMap<QString, QString> values;
    if (!readValues(path, &values))
        return false;
    auto has = [&values](const QString &key, const QString &value) {
        const auto it = values.constFind(key);
        return it != values.constEnd() && it.value() == value;
    };
    if (!has(QStringLiteral("Main/Count"), QString::number(infos.size())))
        return false;
    for (int i = 0; i < infos.size(); ++i) {
        const stPrinterInfo &info = infos.at(i);
        const QString group = QString::asprintf("printer_%d/", i);
        if (!has(group + QStringLiteral("Name"), info.strName) || !has(group + QStringLiteral("Model"), info.enType)
            || !has(group + QStringLiteral("ConnectType"), QString::number(info.iConnectType))
            || !has(group + QStringLiteral("Port"), info.strPort) || !has(group + QStringLiteral("URI"), info.strURI))
            return false;
    }
    return true;
}

bool PrinterListFile::write(const QString &path, const QList<stPrinterInfo> &infos, QString *why)
{
    // Build the new file next to the old one, then rename it over, so a
    // reader sees either the old or the new list, never half of one.
    const QFileInfo target(path);
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                        + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return fail(why, QStringLiteral("cannot make a file in %1: %2").arg(target.absolutePath(), temp.errorString()));
    QFile old(path);
    if (target.isFile() && readable(path) && old.open(QIODevice::ReadOnly)) {
        if (temp.write(old.readAll()) < 0)
            return fail(why, QStringLiteral("cannot write %1: %2").arg(temp.fileName(), temp.errorString()));
    }
    if (!temp.flush())
        return fail(why, QStringLiteral("cannot write %1: %2").arg(temp.fileName(), temp.errorString()));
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
            return fail(why, QStringLiteral("cannot write %1: %2")
                                 .arg(temp.fileName(), ini.status() == QSettings::AccessError
                                                           ? QStringLiteral("access error")
                                                           : QStringLiteral("format error")));
    }

    if (!QFile::setPermissions(temp.fileName(), PublishedFile::mode()))
        return fail(why, QStringLiteral("cannot set the mode of %1").arg(temp.fileName()));
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return fail(why, QStringLiteral("cannot rename %1 to %2: %3").arg(temp.fileName(), path, systemError()));
    temp.setAutoRemove(false);
    return true;
}
