/*
 * Checks the model table and the capability table against fixed shape rules and counts, then
 * exercises the three lookups built on them: display name to table row, USB port string to vendor
 * and product id, and model name to capability predicates. The table tests walk c_stModelInfoList
 * and models_cap_table directly. The lookup tests are data-driven rows fed through ModelLookup,
 * UtilThreadBase and ModelsCapability. The hard-coded counts here must be updated whenever rows
 * are added to either table.
 */
#include "ModelInfo.h"
#include "ModelLookup.h"
#include "ModelsCapTable.h"
#include "ModelsCapability.h"
#include "UtilThreadBase.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

class ModelsTest : public QObject
{
    Q_OBJECT

private slots:
    void modelTableInvariants()
    {
        // Short names must be 4 to 10 ASCII letters or digits, so "TS1002" passes while a code
        // with a blank or dash fails.
        const QRegularExpression code("^[A-Za-z0-9]{4,10}$");
        const QRegularExpression prefix("^[A-Za-z0-9]{4}$");
        QSet<int> pids;
        // Short names of rows without a serial prefix; inserting one twice fails the check above
        // it, so an unpaired model has exactly one row.
        QSet<QString> unpairedCodes;
        QSet<QString> displayNames;
        int prefixed = 0;
        int plainPpd = 0;
        // Every row must share the first row's vendor id, so the table must not be empty.
        const int vid = c_stModelInfoList[0].iVID;
        for (int i = 0; i < c_iModelInfoCount; ++i) {
            const stModelInfo &row = c_stModelInfoList[i];
            QVERIFY(code.match(row.strShortName).hasMatch());
            QCOMPARE(row.strDisplayName, "Vonu " + row.strShortName);
            QCOMPARE(row.iVID, vid);
            QVERIFY(row.iPID != 0);
            // Product ids are unique across the table; on a duplicate, the failure message names
            // the short name that repeats it.
            QVERIFY2(!pids.contains(row.iPID), qPrintable(row.strShortName));
            pids.insert(row.iPID);
            // The PPD name is either "<code>.ppd" or the maker prefix plus underscore plus
            // "<code>.ppd"; the plain form is counted and checked after the loop.
            if (row.strPPDName == row.strShortName + ".ppd")
                ++plainPpd;
            else
                QCOMPARE(row.strPPDName, "Vonu_" + row.strShortName + ".ppd");
            if (row.strSerialPrefix.isEmpty()) {
                QVERIFY(!unpairedCodes.contains(row.strShortName));
                unpairedCodes.insert(row.strShortName);
            } else {
                ++prefixed;
                QVERIFY(prefix.match(row.strSerialPrefix).hasMatch());
                // Pairs are adjacent rows of one model with two ids.
                const bool first = (i + 1 < c_iModelInfoCount)
                    && c_stModelInfoList[i + 1].strShortName == row.strShortName;
                // A row whose next row has the same short name is the first of its pair; otherwise
                // the previous row must be its partner, and the comparisons below fail if it is
                // not.
                const stModelInfo &other = first ? c_stModelInfoList[i + 1] : c_stModelInfoList[i - 1];
                QCOMPARE(other.strShortName, row.strShortName);
                QCOMPARE(other.strPPDName, row.strPPDName);
                QVERIFY(!other.strSerialPrefix.isEmpty());
                // The two rows of a pair differ only in serial prefix, so a serial can choose
                // between their product ids.
                QVERIFY(other.strSerialPrefix != row.strSerialPrefix);
            }
            // Both rows of a pair share one display name, so this set ends up smaller than the row
            // count.
            displayNames.insert(row.strDisplayName.toLower());
        }
        // Exactly ten rows carry a serial prefix, and 34 use the plain PPD name.
        QCOMPARE(prefixed, 10);
        QCOMPARE(plainPpd, 34);
        QCOMPARE(displayNames.size(), 260);
        // Checks every pair of rows: no short name may end with a different one, so codes "S1002"
        // and "TS1002" could not both exist.
        for (const stModelInfo &a : c_stModelInfoList) {
            for (const stModelInfo &b : c_stModelInfoList) {
                if (a.strShortName != b.strShortName)
                    QVERIFY2(!b.strShortName.endsWith(a.strShortName), qPrintable(b.strShortName));
            }
            // A short name recorded as unpaired may have no prefixed row anywhere, so each code is
            // either unpaired or paired, never both.
            QVERIFY(!unpairedCodes.contains(a.strShortName) || a.strSerialPrefix.isEmpty());
        }
    }

    void capabilityTableInvariants()
    {
        // Expected number of table rows with each of bits 0 to 12 set; for example, 107 rows have
        // bit 0.
        const int expected[13] = {107, 61, 142, 134, 164, 177, 12, 22, 100, 55, 34, 18, 55};
        int counts[32] = {};
        int zero = 0, both23 = 0;
        QSet<QString> names;
        QSet<QString> modelNames;
        for (const stModelInfo &row : c_stModelInfoList)
            modelNames.insert(row.strDisplayName);
        // Each capability row must name a model display name in its exact case and be unique
        // ignoring case.
        for (const stModelCapRow &row : models_cap_table) {
            const QString name = QString::fromLatin1(row.name);
            QVERIFY(modelNames.contains(name));
            QVERIFY(!names.contains(name.toLower()));
            names.insert(name.toLower());
            // Every row's value lies in 1 to 12.
            QVERIFY(row.value >= 1 && row.value <= 12);
            for (int bit = 0; bit < 32; ++bit)
                counts[bit] += (row.flags >> bit) & 1;
            zero += row.flags == 0;
            // Counts rows with both bit 2 and bit 3 set (mask 0xC).
            both23 += (row.flags & 0xC) == 0xC;
            // Bits 6 and 7 are never both set, and a row with bit 0 has neither of them.
            QVERIFY((row.flags & 0xC0) != 0xC0);
            QVERIFY(!((row.flags & 0x1) && (row.flags & 0xC0)));
        }
        // Both this set and the model display names hold 260 lower-cased names, and this one is a
        // subset of those, so every model has a capability row.
        QCOMPARE(names.size(), 260);
        for (int bit = 0; bit < 13; ++bit)
            QCOMPARE(counts[bit], expected[bit]);
        // Bits 13 to 31 are unused in every row.
        for (int bit = 13; bit < 32; ++bit)
            QCOMPARE(counts[bit], 0);
        QCOMPARE(zero, 5);
        QCOMPARE(both23, 41);
    }

    // The lookup ignores letter case but nothing else: doubled or trailing blanks, the bare code,
    // another maker and the empty string all miss.
    void displayNameLookup_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("as in table") << "Vonu TS1002" << true;
        QTest::newRow("upper") << "VONU TS1002" << true;
        QTest::newRow("lower") << "vonu ts1002" << true;
        QTest::newRow("extra blank") << "Vonu  TS1002" << false;
        QTest::newRow("trailing blank") << "Vonu TS1002 " << false;
        QTest::newRow("bare code") << "TS1002" << false;
        QTest::newRow("other maker") << "Acme LaserJet" << false;
        QTest::newRow("empty") << "" << false;
    }

    void displayNameLookup()
    {
        QFETCH(QString, name);
        QFETCH(bool, found);
        // Only whether a row is found is checked, not which one.
        QCOMPARE(ModelLookup::findByDisplayName(name) != nullptr, found);
    }

    // Port strings are "<maker>/<code>?<query>", and the '?' and an exact-case code are required.
    // Unpaired codes ignore the query. Paired codes need a lower-case "serial=" key, and a serial
    // starting with the first row's prefix selects that row's id. A serial matching neither
    // prefix, one too short to hold a four-character prefix, or an empty one gives the second
    // row's id.
    void vidPidLookup_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("pid");
        QTest::newRow("unpaired with serial") << "Vonu/TS1002?serial=ZZ99001" << true << 0x0108;
        QTest::newRow("unpaired no serial") << "Vonu/TS1002?" << true << 0x0108;
        QTest::newRow("unpaired other query") << "Vonu/VP4095?interface=1" << true << 0x01F4;
        QTest::newRow("code without ?") << "Vonu/TS1002" << false << 0;
        QTest::newRow("lower-case code") << "Vonu/ts1002?serial=1" << false << 0;
        QTest::newRow("pair first prefix") << "Vonu/TS1001?serial=AB12345" << true << 0x0106;
        QTest::newRow("pair second prefix") << "Vonu/TS1001?serial=CD34999" << true << 0x0107;
        QTest::newRow("pair neither prefix") << "Vonu/TS1001?serial=XY00000" << true << 0x0107;
        QTest::newRow("pair short serial") << "Vonu/TS1001?serial=AB1" << true << 0x0107;
        QTest::newRow("pair empty serial") << "Vonu/TS1001?serial=" << true << 0x0107;
        QTest::newRow("pair capital Serial") << "Vonu/TS1001?Serial=AB12345" << false << 0;
        QTest::newRow("pair without serial") << "Vonu/TS1001?interface=1" << false << 0;
        QTest::newRow("unknown") << "Acme/X100?serial=1" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
    }

    void vidPidLookup()
    {
        QFETCH(QString, port);
        QFETCH(bool, found);
        QFETCH(int, pid);
        // The -7 values show that a failed lookup leaves both outputs untouched.
        int vid = -7, gotPid = -7;
        UtilThreadBase base;
        QCOMPARE(base.GetPrinterVidPid(port, vid, gotPid), found);
        if (found) {
            // Every found row carries vendor id 0x2F5A.
            QCOMPARE(vid, 0x2F5A);
            QCOMPARE(gotPid, pid);
        } else {
            QCOMPARE(vid, -7);
            QCOMPARE(gotPid, -7);
        }
    }


    // Each expected string has twelve characters, one per predicate in the order of got[] in
    // capabilities(). For example, "011000010000" means only the Tamsu, network and TamsuOrTovrel
    // predicates hold. Names differing only by case match, while unknown names, a leading blank, a
    // bare code or an empty string give all zeros.
    void capabilities_data()
    {
        QTest::addColumn<QString>("model");
        // Order: Wifi Tamsu Network Tovrel IIC CISS Silent TamsuOrTovrel Https DADF ZF Encrypt
        QTest::addColumn<QString>("expected");
        QTest::newRow("tamsu") << "Vonu TS1002" << "011000010000";
        QTest::newRow("tovrel iic") << "Vonu TI2001" << "101110011010";
        QTest::newRow("tovrel ciss") << "Vonu TC3002" << "101101011010";
        QTest::newRow("plain network") << "Vonu VP4001" << "101000001000";
        QTest::newRow("usb only") << "Vonu VP4095" << "000000000000";
        QTest::newRow("zero flags") << "Vonu VZ9001" << "000000000000";
        QTest::newRow("mixed case") << "vONU tc3002" << "101101011010";
        QTest::newRow("unknown") << "Vonu XX0000" << "000000000000";
        QTest::newRow("leading blank") << " Vonu TS1002" << "000000000000";
        QTest::newRow("bare code") << "TS1002" << "000000000000";
        QTest::newRow("empty") << "" << "000000000000";
    }

    void capabilities()
    {
        QFETCH(QString, model);
        QFETCH(QString, expected);
        // The order must stay in step with the column comment in capabilities_data.
        const bool got[12] = {ModelsCapability::IsWifiSupported(model),
                              ModelsCapability::IsTamsuPrinter(model),
                              ModelsCapability::IsNetworkSupported(model),
                              ModelsCapability::IsTovrelPrinter(model),
                              ModelsCapability::IsTovrelIICPrinter(model),
                              ModelsCapability::IsTovrelCISSPrinter(model),
                              ModelsCapability::IsSupportSilent(model),
                              ModelsCapability::IsTamsuORTovrelPrinter(model),
                              ModelsCapability::IsHttpsScan(model),
                              ModelsCapability::IsSupportDADF(model),
                              ModelsCapability::IsSupportZFFunc(model),
                              ModelsCapability::IsSupportEncrypt(model)};
        QString out;
        for (bool b : got)
            out += b ? '1' : '0';
        QCOMPARE(out, expected);
    }

    // For every table row, the Tovrel predicate equals the IIC-or-CISS union, and TamsuOrTovrel
    // equals the Tamsu-or-Tovrel union.
    void familyRelations()
    {
        for (const stModelCapRow &row : models_cap_table) {
            const QString name = QString::fromLatin1(row.name).toLower();
            QCOMPARE(ModelsCapability::IsTovrelPrinter(name),
                     ModelsCapability::IsTovrelIICPrinter(name) || ModelsCapability::IsTovrelCISSPrinter(name));
            QCOMPARE(ModelsCapability::IsTamsuORTovrelPrinter(name),
                     ModelsCapability::IsTamsuPrinter(name) || ModelsCapability::IsTovrelPrinter(name));
        }
        // Network support does not imply Wi-Fi: TS1002 has one without the other.
        QVERIFY(ModelsCapability::IsNetworkSupported("Vonu TS1002"));
        QVERIFY(!ModelsCapability::IsWifiSupported("Vonu TS1002"));
    }
};

QTEST_GUILESS_MAIN(ModelsTest)
#include "tst_models.moc"
