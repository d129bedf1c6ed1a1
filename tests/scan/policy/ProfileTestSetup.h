#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>

// Puts the test program into the locale named by VONU_TEST_LOCALE (such as
// "ru_RU.UTF-8"), the way a desktop session would. The machine may carry
// only the C locales, so the locale is built with localedef into dir and
// found through LOCPATH. Returns "" when done (or when no locale is asked
// for), else why it could not be entered: the caller fails, never skips.
inline QString enterTestLocale(const QTemporaryDir &dir)
{
    const QByteArray name = qgetenv("VONU_TEST_LOCALE");
    if (name.isEmpty())
        return QString();
    const int dot = name.indexOf('.');
    if (dot <= 0)
        return QStringLiteral("VONU_TEST_LOCALE is not of the form ll_CC.CHARSET: ") + name;
    if (!dir.isValid())
        return QStringLiteral("no folder for the locale");
    QProcess localedef;
    localedef.setProcessChannelMode(QProcess::MergedChannels);
    localedef.start(QStringLiteral("localedef"), {QStringLiteral("-i"), QString::fromLatin1(name.left(dot)),
                                                  QStringLiteral("-f"), QString::fromLatin1(name.mid(dot + 1)),
                                                  dir.filePath(QString::fromLatin1(name))});
    if (!localedef.waitForFinished(120000) || localedef.exitStatus() != QProcess::NormalExit
        || localedef.exitCode() != 0)
        return QStringLiteral("localedef could not build %1: %2 %3")
            .arg(QString::fromLatin1(name), localedef.errorString(), QString::fromLocal8Bit(localedef.readAll()));
    qputenv("LOCPATH", dir.path().toLocal8Bit());
    qputenv("LC_ALL", name);
    // As QApplication does at start.
    const char *entered = std::setlocale(LC_ALL, "");
    if (!entered || QByteArray(entered) != name)
        return QStringLiteral("setlocale did not enter ") + name;
    char probe[32];
    std::snprintf(probe, sizeof probe, "%f", 1.5);
    if (name.startsWith("ru_") && QByteArray(probe) != "1,500000")
        return QStringLiteral("the locale does not write a decimal comma: ") + probe;
    return QString();
}

// What every profile test program starts from: the locale of
// VONU_TEST_LOCALE, a private install root, and HOME=/home/user so that the
// default save folder is /home/user/vonuScan.
class ProfileTestSetup
{
public:
    // "" when set up, else why not.
    QString enter()
    {
        const QString why = enterTestLocale(m_locale);
        if (!why.isEmpty())
            return why;
        if (!m_root.isValid())
            return QStringLiteral("no folder for the install root");
        qputenv("VONU_M9T4_ROOT", m_root.path().toLocal8Bit());
        qputenv("HOME", "/home/user");
        return QString();
    }

    const QTemporaryDir &root() const { return m_root; }

private:
    QTemporaryDir m_locale;
    QTemporaryDir m_root;
};
