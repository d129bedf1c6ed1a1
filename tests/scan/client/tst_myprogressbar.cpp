// The cover's progress bar, read back from its pixels.
#include "MyProgressBar.h"

#include <QtTest>

namespace {

const QRgb kTrack = qRgb(207, 207, 205);
const QRgb kBar = qRgb(78, 177, 255);
const int kHeight = 30;  // the middle row lies clear of the 10-pixel corners

QImage render(MyProgressBar &bar)
{
    return bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Width of the blue run from the left edge on the middle row.
int blueRun(const QImage &img)
{
    const int y = img.height() / 2;
    int x = 0;
    while (x < img.width() && img.pixel(x, y) == kBar)
        ++x;
    return x;
}

} // namespace

class TestMyProgressBar : public QObject
{
    Q_OBJECT

private slots:
    void barWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("0 %") << 300 << 0 << 0;
        QTest::newRow("29 % of 100 truncates") << 100 << 29 << 28;
        QTest::newRow("50 % of 300") << 300 << 50 << 150;
        QTest::newRow("50 % of 101 truncates") << 101 << 50 << 50;
        QTest::newRow("100 %") << 300 << 100 << 300;
        QTest::newRow("form's start value") << 276 << 1 << 2;
    }
    void barWidth()
    {
        QFETCH(int, width);
        QFETCH(int, value);
        QFETCH(int, expected);
        MyProgressBar bar;
        bar.setFormat(QString());
        bar.resize(width, kHeight);
        bar.setValue(value);
        const QImage img = render(bar);
        QCOMPARE(blueRun(img), expected);
        const int y = kHeight / 2;
        for (int x = expected; x < width; ++x)
            QVERIFY2(img.pixel(x, y) == kTrack, qPrintable(QString::number(x)));
        // Rounded ends: the corner pixels show the background, not the track.
        QVERIFY(img.pixel(0, 0) != kTrack && img.pixel(0, 0) != kBar);
        QVERIFY(img.pixel(width - 1, kHeight - 1) != kTrack && img.pixel(width - 1, kHeight - 1) != kBar);
    }

    // "%p" is the value; nothing else of the format is replaced.
    void formatText_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("drawn");
        QTest::newRow("page and percent") << "page 1:%p%" << "page 1:45%";
        QTest::newRow("twice") << "%p/%p" << "45/45";
        QTest::newRow("other placeholders stay") << "%v of %m" << "%v of %m";
        QTest::newRow("case-sensitive") << "%P%" << "%P%";
    }
    void formatText()
    {
        QFETCH(QString, format);
        QFETCH(QString, drawn);
        MyProgressBar withFormat, literal, blank;
        for (MyProgressBar *b : {&withFormat, &literal, &blank}) {
            b->resize(200, kHeight);
            b->setValue(45);
        }
        withFormat.setFormat(format);
        literal.setFormat(drawn);
        blank.setFormat(QString());
        const QImage img = render(withFormat);
        QCOMPARE(img, render(literal));
        QVERIFY(img != render(blank));
        // The text is black and centred over the bar.
        bool black = false;
        for (int x = 0; x < img.width() && !black; ++x) {
            for (int y = 0; y < img.height() && !black; ++y)
                black = img.pixel(x, y) == qRgb(0, 0, 0);
        }
        QVERIFY(black);
    }

    // With no span between minimum and maximum (or no value yet) the track is
    // drawn alone.
    void noBarWithoutFraction_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<bool>("reset");
        QTest::newRow("empty range") << 5 << 5 << false;
        QTest::newRow("busy range") << 0 << 0 << false;
        QTest::newRow("after reset") << 0 << 100 << true;
    }
    void noBarWithoutFraction()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(bool, reset);
        MyProgressBar bar;
        bar.setFormat(QString());
        bar.resize(100, kHeight);
        bar.setRange(minimum, maximum);
        bar.setValue(maximum);
        if (reset)
            bar.reset();
        const QImage img = render(bar);
        QCOMPARE(blueRun(img), 0);
        QCOMPARE(img.pixel(50, kHeight / 2), kTrack);
    }
};

QTEST_MAIN(TestMyProgressBar)
#include "tst_myprogressbar.moc"
