// Runs the JPEG measure's fuzz entry over the seed files, every prefix of
// each, and a fixed set of byte mutations, so the entry is exercised in every
// build.

#include <QRandomGenerator>
#include <QtTest>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

void feed(const QByteArray &bytes)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.constData()), size_t(bytes.size()));
}

} // namespace

class TestFuzzJpegMeasure : public QObject
{
    Q_OBJECT

private slots:
    void replay_data()
    {
        QTest::addColumn<QString>("path");
        const QDir dir(qEnvironmentVariable("VONU_TEST_FIXTURES") + "/ofd/jpeg");
        const QStringList files = dir.entryList(QDir::Files, QDir::Name);
        QVERIFY2(!files.isEmpty(), qPrintable(dir.path()));
        for (const QString &file : files)
            QTest::newRow(qPrintable(file)) << dir.filePath(file);
    }
    void replay()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        for (int len = 1; len <= bytes.size(); ++len)
            feed(bytes.left(len));
        // Segment lengths and markers changed at random, reproducibly.
        QRandomGenerator random(20261214);
        for (int round = 0; round < 3000; ++round) {
            QByteArray mutated = bytes;
            for (int flips = 1 + int(random.bounded(4)); flips > 0; --flips)
                mutated[int(random.bounded(mutated.size()))] = char(random.bounded(256));
            feed(mutated.left(1 + int(random.bounded(mutated.size()))));
        }
    }
};

QTEST_GUILESS_MAIN(TestFuzzJpegMeasure)
#include "tst_fuzz_jpeg_measure.moc"
