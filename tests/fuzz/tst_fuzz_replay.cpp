// Runs a fuzz entry over its seed files, and over every prefix of each, so
// the entry is exercised in every build, with or without libFuzzer. With
// VONU_FUZZ_MUTATIONS above 0, that many copies of each seed with a few bytes
// changed at random (reproducibly) follow.

#include <QRandomGenerator>
#include <QtTest>

#include <cstdint>

#ifndef VONU_FUZZ_MUTATIONS
#define VONU_FUZZ_MUTATIONS 0
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

void feed(const QByteArray &bytes, int len)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.constData()), size_t(len));
}

} // namespace

class TestFuzzReplay : public QObject
{
    Q_OBJECT

private slots:
    void replay_data();
    void replay();
};

void TestFuzzReplay::replay_data()
{
    QTest::addColumn<QString>("path");
    const QDir dir(qEnvironmentVariable("VONU_TEST_FIXTURES") + QStringLiteral("/" VONU_FUZZ_CORPUS));
    QStringList files = dir.entryList(QDir::Files, QDir::Name);
    // The folder's README.md says what the seeds are; it is not one of them.
    files.removeAll(QStringLiteral("README.md"));
    QVERIFY2(!files.isEmpty(), qPrintable(dir.path()));
    for (const QString &file : files)
        QTest::newRow(qPrintable(file)) << dir.filePath(file);
}

void TestFuzzReplay::replay()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    for (int len = 0; len <= bytes.size(); ++len)
        feed(bytes, len);
    if (bytes.isEmpty())
        return;
    QRandomGenerator random(20261214);
    for (int round = 0; round < VONU_FUZZ_MUTATIONS; ++round) {
        QByteArray mutated = bytes;
        for (int flips = 1 + int(random.bounded(4)); flips > 0; --flips)
            mutated[int(random.bounded(mutated.size()))] = char(random.bounded(256));
        feed(mutated, 1 + int(random.bounded(mutated.size())));
    }
}

QTEST_GUILESS_MAIN(TestFuzzReplay)
#include "tst_fuzz_replay.moc"
