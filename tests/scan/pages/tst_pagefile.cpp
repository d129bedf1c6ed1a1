// Page files in the shared scan folder: names are claimed exclusively and
// contents never written through a planted file or link.
#include "PageFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace PageFile = vonu::PageFile;

class TestPageFile : public QObject
{
    Q_OBJECT

private slots:
    void claimIsExclusive();
    void writeReplacesPlantedLink();
    void writeFailuresLeaveNameAlone();

private:
    QTemporaryDir m_dir;

    QString at(const QString &name) const { return m_dir.filePath(name); }

    static QImage page()
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(qRgb(200, 40, 40));
        return image;
    }
};

void TestPageFile::claimIsExclusive()
{
    QVERIFY(PageFile::claim(at("free")));
    QVERIFY(QFileInfo(at("free")).isFile());
    QVERIFY(!PageFile::claim(at("free")));

    // A dangling link is refused too, and its target is not created.
    QVERIFY(QFile::link(at("elsewhere"), at("planted")));
    QVERIFY(!PageFile::claim(at("planted")));
    QVERIFY(!QFile::exists(at("elsewhere")));

    QVERIFY(!PageFile::claim(at("no such folder/name")));
}

void TestPageFile::writeReplacesPlantedLink()
{
    QVERIFY(QDir(m_dir.path()).mkdir("links"));
    QFile victim(at("links/victim"));
    QVERIFY(victim.open(QIODevice::WriteOnly));
    victim.write("keep me");
    victim.close();
    QVERIFY(QFile::link(at("links/victim"), at("links/page")));

    QVERIFY(PageFile::writeJpeg(page(), at("links/page"), 90));

    QVERIFY(victim.open(QIODevice::ReadOnly));
    QCOMPARE(victim.readAll(), QByteArray("keep me"));
    QVERIFY(!QFileInfo(at("links/page")).isSymLink());
    const QImage back(at("links/page"));
    QCOMPARE(back.size(), QSize(40, 30));
    // No temporary file is left beside it.
    QCOMPARE(QDir(at("links")).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TestPageFile::writeFailuresLeaveNameAlone()
{
    QVERIFY(!PageFile::writeJpeg(QImage(), at("empty"), 90));
    QVERIFY(!QFile::exists(at("empty")));
    QVERIFY(!PageFile::writeJpeg(page(), at("no such folder/page"), 90));
}

QTEST_GUILESS_MAIN(TestPageFile)
#include "tst_pagefile.moc"
