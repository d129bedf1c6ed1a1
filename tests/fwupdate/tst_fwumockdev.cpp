// The transfer through the real libusb to a printer emulated by umockdev:
// the bytes the printer received equal the file, byte for byte.
#include "MissingPrecondition.h"
#include "EmulatedPrinter.h"
#include "UtilLibusb.h"

#include <QtTest>

namespace {

// The emulated device and FWUpdateTask use this same vendor/product pair, so the update finds the
// device that umockdev presents.
constexpr uint16_t kVid = 0x2F5A;
constexpr uint16_t kPid = 0x01F4; // Vonu VP4095

} // namespace

class TestFwUmockdev : public QObject
{
    Q_OBJECT

    EmulatedPrinter m_printer { kVid, kPid, "AA01XYZ" };

private slots:
    void initTestCase()
    {
        QString why;
        if (!m_printer.start(why)) {
            // The reason that start() filled in is passed on, so the run reports why the emulator
            // is unavailable.
            VONU_SKIP_OR_FAIL(why);
        }
    }

    void roundTrip_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("transfers");
        QTest::newRow("small image") << 4099 << QList<int>{ 4099 };
        // One byte over 0x100000 means the expected bulk lengths are a full 0x100000 chunk and
        // then a single-byte remainder. The 4099-byte image fits in one transfer.
        QTest::newRow("1 MiB + 1") << 0x100000 + 1 << QList<int>{ 0x100000, 1 };
    }

    void roundTrip()
    {
        QFETCH(int, size);
        QFETCH(QList<int>, transfers);
        QByteArray image(size, Qt::Uninitialized);
        // Fills the image with an xorshift32 sequence from a nonzero seed. A shifted, truncated or
        // reordered copy then fails the byte comparison.
        quint32 x = 2463534242u;
        for (int i = 0; i < size; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            image[i] = static_cast<char>(x);
        }
        // Clears the bytes, lengths and interface log from the previous data row, so each row
        // checks only its own transfer.
        m_printer.clear();

        const int result = EmulatedPrinter::serve([&] {
            // The test expects the lowercase prefix aa01 in the port to select the device whose
            // serial is AA01XYZ.
            return FWUpdateTask(kVid, kPid, QStringLiteral("VP4095?serial=aa01"), image.data(), image.size());
        });

        QCOMPARE(result, 0);
        const QByteArray got = m_printer.received();
        QCOMPARE(got.size(), image.size());
        QVERIFY(got == image);
        QCOMPARE(m_printer.bulkLengths(), transfers);
        // Interface 0 must be claimed and released exactly once, in that order.
        QCOMPARE(m_printer.interfaceOps(), QStringList({ "claim0", "release0" }));
    }

    void otherSerialIsRefused()
    {
        m_printer.clear();
        char byte = 0;
        const int result = EmulatedPrinter::serve([&] {
            return FWUpdateTask(kVid, kPid, QStringLiteral("VP4095?serial=BB02"), &byte, 1);
        });
        // The test expects -2 when serial BB02 selects no device, and not a single byte may reach
        // the printer.
        QCOMPARE(result, -2);
        QVERIFY(m_printer.received().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFwUmockdev)
#include "tst_fwumockdev.moc"
