#pragma once

// A stand-in install root for the print assistant: the monitor service's
// printer list and status files, written as the service writes them, and the
// program's log folder.

#include <QDir>
#include <QFile>
#include <QList>
#include <QSaveFile>
#include <QString>
#include <QTemporaryDir>
#include <QTextStream>

struct TestPrinter
{
    QString name;
    QString model;
    int connectType;
    QString port;
};

struct TestReply
{
    int rawStatus = 0; // 0 ready, 16 printing
    QList<int> errors;
    QList<int> warnings;
    QByteArray toner; // value of supply item 0x1000
};

class ToolTestRoot
{
public:
    ToolTestRoot()
    {
        QDir().mkpath(m_dir.path() + "/root/cfg");
        QDir().mkpath(m_dir.path() + "/root/bin");
        QDir().mkpath(m_dir.path() + "/log");
    }

    QString root() const { return m_dir.path() + "/root"; }
    QString logDir() const { return m_dir.path() + "/log"; }
    QString logFile() const { return logDir() + "/Monitor.log"; }

    // Points the programs of this process (and the children it starts) here.
    void activate() const
    {
        qputenv("VONU_M9T4_ROOT", root().toLocal8Bit());
        qputenv("VONU_LOG_DIR", logDir().toLocal8Bit());
    }

    void writeList(const QList<TestPrinter> &printers) const
    {
        QString text = QString("[Main]\nCount=%1\n").arg(printers.size());
        for (int i = 0; i < printers.size(); ++i) {
            const TestPrinter &p = printers.at(i);
            text += QString("\n[printer_%1]\nName=%2\nModel=%3\nConnectType=%4\nPort=%5\nURI=%6\n")
                        .arg(i)
                        .arg(p.name, p.model)
                        .arg(p.connectType)
                        .arg(p.port, (p.connectType == 1 ? "usb://" : "socket://") + p.port);
        }
        replace(root() + "/cfg/printerlist.ini", text.toUtf8());
    }

    void writeStatus(const TestPrinter &printer, const TestReply &reply) const
    {
        replace(root() + "/cfg/" + printer.name + ".dat", plainReply(printer.model, reply));
    }

    // A plain status reply as the service stores it: 7 zero bytes, then the
    // reply (layout with one-byte firmware and detail lengths).
    static QByteArray plainReply(const QString &model, const TestReply &r)
    {
        QByteArray b(7, '\0');
        b += char(1);
        b += QByteArray(4, '\0');
        auto text = [&b](const QByteArray &t) {
            b += char(t.size() >> 8);
            b += char(t.size() & 0xFF);
            b += t;
        };
        auto word = [&b](int v) {
            b += char((v >> 8) & 0xFF);
            b += char(v & 0xFF);
        };
        text(model.toUtf8());
        text("product");
        text("SN0001");
        word(0);
        b += char(r.rawStatus);
        b += char(3);
        b += "1.0";
        b += char(0);
        b += char(r.errors.size());
        for (int c : r.errors)
            word(c);
        b += char(r.warnings.size());
        for (int c : r.warnings)
            word(c);
        b += QByteArray(5, '\0');
        b += char(r.toner.isEmpty() ? 0 : 1);
        if (!r.toner.isEmpty()) {
            word(0x1000);
            b += char(r.toner.size());
            b += r.toner;
        }
        return b;
    }

    QString log() const
    {
        QFile f(logFile());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    static void replace(const QString &path, const QByteArray &bytes)
    {
        QSaveFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        f.commit();
    }

private:
    QTemporaryDir m_dir;
};
