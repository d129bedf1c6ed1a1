// The state, error and hint tables and the three application catalogs.
#include "PrinterTextTables.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

namespace {

using Table17 = QString[PrinterTextTables::kStatusRows][2];
using Table100 = QString[PrinterTextTables::kErrorRows][2];

// Error rows whose text no catalog renders: they show in Chinese everywhere.
bool isUnrenderedErrorRow(int row)
{
    // Twenty-two rows: 57 to 72, 87 to 90, 98 and 99.
    return (row >= 57 && row <= 72) || (row >= 87 && row <= 90) || row == 98 || row == 99;
}

// One parsed .ts file. empty counts the translation elements whose text is empty.
struct Catalog
{
    QString language;
    QSet<QString> keys; // context + '\n' + source
    QHash<QString, QString> translations; // by key
    int empty = 0;
};

// An unreadable file gives an empty catalog, which the callers reject through their key counts and
// checks.
Catalog readTs(const QString &path)
{
    Catalog cat;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return cat;
    QXmlStreamReader xml(&file);
    QString context, source;
    // Relies on a message's name and source elements coming before its translation. The last seen
    // context and source form the key. A repeated key keeps the later text.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("TS"))
            cat.language = xml.attributes().value(QLatin1String("language")).toString();
        else if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation")) {
            const QString text = xml.readElementText();
            if (text.isEmpty())
                ++cat.empty;
            const QString key = context + QLatin1Char('\n') + source;
            cat.keys.insert(key);
            cat.translations.insert(key, text);
        }
    }
    return cat;
}

} // namespace

class TstToolTexts : public QObject
{
    Q_OBJECT

private:
    // Filled before any catalog is installed, so these hold the untranslated texts. Column 0 holds
    // the English text and column 1 the Chinese, as the checks below show.
    Table17 m_srcStatus;
    Table100 m_srcError;
    Table100 m_srcHint;
    std::unique_ptr<QTranslator> m_translator;

    // One row per application catalog.
    static void addLanguageRows()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QStringLiteral("en");
        QTest::newRow("Russian") << QStringLiteral("ru");
        QTest::newRow("Chinese") << QStringLiteral("zh_cn");
    }

    // The previous catalog is removed first, so only one language is active at a time.
    void install(const QString &language)
    {
        if (m_translator)
            QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset(new QTranslator);
        QVERIFY(m_translator->load(QStringLiteral(":/translations/app_%1.qm").arg(language)));
        QCoreApplication::installTranslator(m_translator.get());
    }

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(translations);
        PrinterTextTables::FillStatusTable(m_srcStatus);
        PrinterTextTables::FillErrorTable(m_srcError);
        PrinterTextTables::FillHintTable(m_srcHint);
    }

    void cleanup()
    {
        if (m_translator)
            QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }

    void sourceTablesAreComplete()
    {
        for (int i = 0; i < PrinterTextTables::kStatusRows; ++i) {
            // Every status row needs both of its texts.
            QVERIFY2(!m_srcStatus[i][0].isEmpty() && !m_srcStatus[i][1].isEmpty(), qPrintable(QString::number(i)));
        }
        for (int i = 0; i < PrinterTextTables::kErrorRows; ++i)
            QVERIFY2(!m_srcError[i][0].isEmpty() && !m_srcError[i][1].isEmpty(), qPrintable(QString::number(i)));
        QCOMPARE(m_srcStatus[2][0], QStringLiteral("Off-line"));
        QCOMPARE(m_srcStatus[2][1], QStringLiteral("脱机"));
        QCOMPARE(m_srcStatus[16][1], QStringLiteral("正在打印Debug报告"));
        QCOMPARE(m_srcError[0][1], QStringLiteral("错误状态未知"));
        QCOMPARE(m_srcError[98][1], QStringLiteral("9200 CUPS_RASTER_PRINT"));
        QCOMPARE(m_srcError[99][0], QStringLiteral("URF_RASTER_PRINT"));
        // Shared texts: rows 4/42, 11/14 (Chinese), 64..66 (English).
        QCOMPARE(m_srcError[42][1], m_srcError[4][1]);
        QCOMPARE(m_srcError[14][1], m_srcError[11][1]);
        QVERIFY(m_srcError[14][0] != m_srcError[11][0]);
        QCOMPARE(m_srcError[66][0], m_srcError[64][0]);
        QVERIFY(m_srcError[66][1] != m_srcError[64][1]);
        // Hints: rows 1..56 except 22; 0, 22 and 57..99 empty.
        for (int i = 0; i < PrinterTextTables::kErrorRows; ++i) {
            const bool expected = i >= 1 && i <= 56 && i != 22;
            QVERIFY2(m_srcHint[i][0].isEmpty() != expected, qPrintable(QString::number(i)));
            QVERIFY2(m_srcHint[i][1].isEmpty() != expected, qPrintable(QString::number(i)));
        }
        QCOMPARE(m_srcHint[5][1], QStringLiteral("停止打印/关机等待冷却/联系客服"));
        // Hint row 56 repeats the text of error row 56.
        QCOMPARE(m_srcHint[56][1], m_srcError[56][1]);
    }

    void everyRowHasItsText_data()
    {
        addLanguageRows();
    }

    // Refills the tables under each catalog. Column 0 never changes. Column 1 must equal the
    // source under Chinese and differ from it elsewhere, except for the unrendered error rows and
    // the hints that are never rendered.
    void everyRowHasItsText()
    {
        QFETCH(QString, language);
        install(language);
        const bool chinese = language == QLatin1String("zh_cn");
        Table17 status;
        Table100 error;
        Table100 hint;
        PrinterTextTables::FillStatusTable(status);
        PrinterTextTables::FillErrorTable(error);
        PrinterTextTables::FillHintTable(hint);
        for (int i = 0; i < PrinterTextTables::kStatusRows; ++i) {
            QCOMPARE(status[i][0], m_srcStatus[i][0]);
            QVERIFY(!status[i][1].isEmpty());
            if (chinese)
                QCOMPARE(status[i][1], m_srcStatus[i][1]);
            else
                QVERIFY2(status[i][1] != m_srcStatus[i][1], qPrintable(status[i][1]));
        }
        for (int i = 0; i < PrinterTextTables::kErrorRows; ++i) {
            QCOMPARE(error[i][0], m_srcError[i][0]);
            if (chinese || isUnrenderedErrorRow(i))
                QCOMPARE(error[i][1], m_srcError[i][1]);
            else
                QVERIFY2(error[i][1] != m_srcError[i][1], qPrintable(QString::number(i)));
        }
        for (int i = 0; i < PrinterTextTables::kErrorRows; ++i) {
            QCOMPARE(hint[i][0], m_srcHint[i][0]);
            // Only the restart hint and row 56 (the text of error row 56) are rendered.
            const bool rendered = !chinese && (m_srcHint[i][1] == QStringLiteral("重启/联系客服") || i == 56);
            if (rendered)
                QVERIFY2(hint[i][1] != m_srcHint[i][1], qPrintable(QString::number(i)));
            else
                QCOMPARE(hint[i][1], m_srcHint[i][1]);
        }
    }

    // Each row gives a context, a Chinese source text and its expected English and Russian
    // results.
    void englishRenderings_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("russian");
        QTest::newRow("offline") << "App" << "脱机" << "Offline" << "Не в сети";
        QTest::newRow("ready") << "App" << "就绪" << "Idle" << "Готов";
        QTest::newRow("sleeping") << "App" << "休眠" << "Sleep" << "Спящий режим";
        QTest::newRow("error 94") << "App" << "1131_设备内存不足" << "1131_Insufficient device memory"
                                  << "1131_Недостаточно памяти устройства";
        QTest::newRow("title") << "App" << "Vonu打印助手" << "Vonu printer assistant" << "Помощник печати Vonu";
        // Follows the title directly; the Russian text brings its own blank.
        QTest::newRow("running") << "App" << "已经处于运行中！" << "is already in operation!" << " уже запущен!";
        QTest::newRow("ok box") << "App" << "确  定" << "OK" << "ОК";
        QTest::newRow("network") << "VonuPrinterToolWidget" << "网络" << "Network" << "Сеть";
        QTest::newRow("ink low") << "VonuPrinterToolWidget" << "较低" << "Low" << "Низкий";
        QTest::newRow("autostart") << "AppSetting" << "开机启动" << "Auto start" << "Автозапуск при включении";
        QTest::newRow("cancel button") << "AppSetting" << "取消" << "Canncel" << "Отменить";
        QTest::newRow("printing word") << "TrdGetPrinterStatus" << "正在打印" << "Printing" << "Печатается";
        // Texts without a rendering stay Chinese.
        QTest::newRow("ink pattern") << "VonuPrinterToolWidget" << "青色：%1   红色：%2   黄色：%3   黑色：%4"
                                     << "青色：%1   红色：%2   黄色：%3   黑色：%4"
                                     << "青色：%1   红色：%2   黄色：%3   黑色：%4";
    }

    void englishRenderings()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, english);
        QFETCH(QString, russian);
        const QByteArray ctx = context.toUtf8();
        const QByteArray src = source.toUtf8();
        install(QStringLiteral("en"));
        QCOMPARE(QCoreApplication::translate(ctx.constData(), src.constData()), english);
        install(QStringLiteral("ru"));
        QCOMPARE(QCoreApplication::translate(ctx.constData(), src.constData()), russian);
        install(QStringLiteral("zh_cn"));
        // The Chinese catalog hands back the source text itself.
        QCOMPARE(QCoreApplication::translate(ctx.constData(), src.constData()), source);
    }

    // The English and Russian catalogs render the same 116 texts, none left empty.
    void catalogsCoverTheSameTexts()
    {
        // The .ts directory is a string the build supplies.
        const QString dir = QStringLiteral(VONU_TOOL_TS_DIR);
        const Catalog en = readTs(dir + QStringLiteral("/app_en.ts"));
        const Catalog ru = readTs(dir + QStringLiteral("/app_ru.ts"));
        const Catalog zh = readTs(dir + QStringLiteral("/app_zh_cn.ts"));
        QCOMPARE(en.keys.size(), 116);
        QCOMPARE(en.empty, 0);
        QCOMPARE(ru.empty, 0);
        QCOMPARE(ru.keys, en.keys);
        QCOMPARE(zh.keys, en.keys);
        // Every Chinese translation is empty, so Chinese falls back to the source texts.
        QCOMPARE(zh.empty, zh.keys.size());
        int perContext[4] = {0, 0, 0, 0};
        const char *contexts[4] = {"App", "VonuPrinterToolWidget", "AppSetting", "TrdGetPrinterStatus"};
        for (const QString &key : en.keys) {
            const QString ctx = key.section(QLatin1Char('\n'), 0, 0);
            for (int i = 0; i < 4; ++i)
                perContext[i] += ctx == QLatin1String(contexts[i]);
        }
        QCOMPARE(perContext[0], 96);
        QCOMPARE(perContext[1], 15);
        QCOMPARE(perContext[2], 4);
        QCOMPARE(perContext[3], 1);
    }

    // What the build compiled and embedded is what the sources say: every
    // rendering comes back by context and source text, and the Chinese
    // catalog holds nothing.
    void compiledCatalogsMatchTheirSources_data()
    {
        addLanguageRows();
    }

    void compiledCatalogsMatchTheirSources()
    {
        QFETCH(QString, language);
        // Parses the .ts source of the compiled catalog that install loads.
        const Catalog cat = readTs(QStringLiteral(VONU_TOOL_TS_DIR "/app_%1.ts").arg(language));
        QVERIFY(!cat.keys.isEmpty());
        install(language);
        // Only the Chinese .qm holds no messages.
        QCOMPARE(m_translator->isEmpty(), language == QLatin1String("zh_cn"));
        for (auto it = cat.translations.cbegin(); it != cat.translations.cend(); ++it) {
            const QByteArray context = it.key().section(QLatin1Char('\n'), 0, 0).toUtf8();
            // section(..., 1) takes everything after the first newline, so a source text that
            // contains newlines comes through whole.
            const QByteArray source = it.key().section(QLatin1Char('\n'), 1).toUtf8();
            // An empty translation means translate falls back to the source text.
            const QString expected = it.value().isEmpty() ? QString::fromUtf8(source) : it.value();
            QCOMPARE(QCoreApplication::translate(context.constData(), source.constData()), expected);
        }
    }
};

QTEST_GUILESS_MAIN(TstToolTexts)
#include "tst_tooltexts.moc"
