// The details save's rewrite of the database file, on real files: what it
// writes byte for byte, what makes it write nothing, and a lock held by
// another process. (A rewrite that fails midway:
// test_crash_safety_kills and test_crash_safety_limits.)

#include "core/csv_codec.h"
#include "data/database_file.h"
#include "support/lock_holder_process.h"
#include "support/sample_resident.h"
#include "support/scratch_dir.h"

#include <QtTest>


using namespace std::chrono_literals;
using Owner = std::optional<QString>;
using database_file::Updates;

// Test data columns carry their values through Qt's meta-type system, so both column types are
// registered for addColumn and QFETCH.
Q_DECLARE_METATYPE(Updates)
Q_DECLARE_METATYPE(Owner)

namespace {

const QString kBen = "8a1d2c3b-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
const QByteArray kHeader = "UUID;Anrede;Vorname;Nachname;Strasse;Hausnummer;Ort;Postleitzahl\r\n";
// The street is quoted because it holds a separator, and the name holds a two-byte umlaut. As the
// untouched neighbour row, it shows that a rewrite restores quoting and UTF-8 in rows it does not
// edit.
const QByteArray kBenRow = kBen.toUtf8() + ";Herr;Ben;M\xc3\xbcller;\"Am Hang; oben\";3;Quorndel;04712\r\n";
const QByteArray kFile = kHeader + kAnnaRow + kBenRow;

// Gives a value for each header column except UUID, as a save of the whole form would. The two
// parameters are the values the tests vary.
Updates all_of_anna(const QString &vorname, const QString &strasse)
{
    return {{"Anrede", "Frau"}, {"Vorname", vorname},  {"Nachname", "Schneider"}, {"Strasse", strasse},
            {"Hausnummer", "12"}, {"Ort", "Quorndel"}, {"Postleitzahl", "04711"}};
}

}  // namespace

// Qt Test calls each slot ending in _data to fill a table, then runs the slot of the same name
// once per row. Each run gets its own scratch folder, so rows do not affect one another.
class TestDetailsSave : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { LockedFile::set_lock_wait(200ms); }
    void writes_data();
    void writes();
    void writes_nothing_data();
    void writes_nothing();
    void waits_for_no_one_else();
};

void TestDetailsSave::writes_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<Owner>("owner");
    QTest::addColumn<Updates>("updates");
    QTest::addColumn<QByteArray>("after");

    // Quotes appear only around the two fields that need them, and an inner quote is doubled: Anna
    // "Anni" becomes "Anna ""Anni""".
    QTest::newRow("semicolon and quote in a value")
            << kFile << Owner(kAnna) << all_of_anna("Anna \"Anni\"", "Weg 1; Hof")
            << kHeader + kAnna.toUtf8() + ";Frau;\"Anna \"\"Anni\"\"\";Schneider;\"Weg 1; Hof\";12;Quorndel;04711\r\n"
                       + kBenRow;
    // An empty value leaves two separators side by side, and blanks at the ends of a value are
    // neither trimmed nor a reason to quote.
    QTest::newRow("emptied field, blanks kept as typed")
            << kFile << Owner(kAnna) << all_of_anna(" Anna ", "")
            << kHeader + kAnna.toUtf8() + ";Frau; Anna ;Schneider;;12;Quorndel;04711\r\n" + kBenRow;
    // Only Ben's town changes, yet the header and Anna's row get CR LF as well: the rewrite ends
    // every line anew.
    QTest::newRow("LF file comes back in CR LF")
            << QByteArray(kFile).replace("\r\n", "\n") << Owner(kBen) << Updates{{"Ort", "Köln"}}
            << kHeader + kAnnaRow + kBen.toUtf8() + ";Herr;Ben;M\xc3\xbcller;\"Am Hang; oben\";3;K\xc3\xb6ln;04712\r\n";
    // The separators in the replace pattern confine the expected change to the Vorname field. The
    // second row with the same UUID keeps Anna.
    QTest::newRow("only the first of two rows with the UUID")
            << kHeader + kAnnaRow + kAnnaRow << Owner(kAnna) << Updates{{"Vorname", "Anne"}}
            << kHeader + QByteArray(kAnnaRow).replace(";Anna;", ";Anne;") + kAnnaRow;
    // Without an owner and without updates the file is still written, which shows in the LF line
    // ends turning into CR LF.
    QTest::newRow("nothing to save, no resident")
            << QByteArray(kFile).replace("\r\n", "\n") << Owner() << Updates{} << kFile;
    QTest::newRow("byte-order mark stays")
            << "\xef\xbb\xbf" + kFile << Owner(kAnna) << Updates{{"Hausnummer", "12a"}}
            << "\xef\xbb\xbf" + kHeader + QByteArray(kAnnaRow).replace(";12;", ";12a;") + kBenRow;
}

void TestDetailsSave::writes()
{
    QFETCH(QByteArray, before);
    QFETCH(Owner, owner);
    QFETCH(Updates, updates);
    QFETCH(QByteArray, after);

    ScratchDir dir;
    write_bytes(dir.file("db.csv"), before);
    database_file::save_details(dir.file("db.csv"), owner, updates);
    QCOMPARE(read_bytes(dir.file("db.csv")), after);

    // What was typed reads back whole.
    const QList<csv::Row> rows = csv::parse(QString::fromUtf8(after));
    for (const csv::Row &row : rows.mid(1)) {
        // The header was skipped by mid(1). Without an owner no row is compared, and value(0)
        // gives an empty string for a row without fields.
        if (owner && row.value(0) == *owner) {
            for (const auto &[name, value] : updates)
                QCOMPARE(row.value(rows[0].indexOf(name)), value);
            // A later row with the same UUID keeps its old values, so checking it too would fail
            // the duplicate case.
            break;
        }
    }
}

void TestDetailsSave::writes_nothing_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<Updates>("updates");
    QTest::addColumn<QString>("message");  // %1: the path

    const Updates change{{"Vorname", "Anne"}};
    QTest::newRow("missing file") << false << QByteArray() << change
                                  << "Die Datenbankdatei %1 wurde nicht gefunden.";
    // An empty file is told apart from a missing one: it exists, but has no header to look the
    // field names up in.
    QTest::newRow("empty file") << true << QByteArray() << change
                                << "Die Datenbankdatei enthält keine Kopfzeile.";
    QTest::newRow("row removed by another workstation")
            << true << kHeader + kBenRow << change
            << "Der Datensatz steht nicht mehr in der Datenbankdatei; er wurde inzwischen entfernt.";
    // Vorname alone could be saved, but one unknown name rejects the whole set, so no half of the
    // change reaches the file.
    QTest::newRow("field no longer in the header")
            << true << kFile << Updates{{"Vorname", "Anne"}, {"Telefon", "1"}}
            << "Das Feld „Telefon“ steht nicht in der Kopfzeile der Datenbankdatei.";
    // The row ends after field 2 and Nachname is field 3. The save refuses instead of padding the
    // row.
    QTest::newRow("row shorter than the header")
            << true << kHeader + kAnna.toUtf8() + ";Frau;Anna\r\n" << Updates{{"Nachname", "S"}}
            << "Der Datensatz hat in der Datenbankdatei kein Feld „Nachname“.";
    QTest::newRow("blank line before the row")
            << true << kHeader + "\r\n" + kAnnaRow << change
            << "Die Datenbankdatei enthält vor dem Datensatz eine leere Zeile.";
    // The byte FC is an umlaut in Latin-1 and never occurs in valid UTF-8.
    QTest::newRow("not UTF-8") << true << kHeader + kAnna.toUtf8() + ";Frau;J\xfcrgen\r\n" << change
                               << "Die Datenbankdatei %1 ist nicht im Format UTF-8 gespeichert. Bitte in der "
                                  "Tabellenkalkulation als „CSV UTF-8“ speichern.";
}

void TestDetailsSave::writes_nothing()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(Updates, updates);
    QFETCH(QString, message);

    ScratchDir dir;
    const QString path = dir.file("db.csv");
    if (exists)
        write_bytes(path, before);
    // QString::arg warns when the text has no place marker, so the path is filled in only where
    // the message names it.
    const QString expected = message.contains("%1") ? message.arg(path) : message;
    try {
        database_file::save_details(path, kAnna, updates);
        QFAIL("saved");
    } catch (const LockError &) {
        // Handlers are tried in order, so a lock failure is singled out here before the FileError
        // handler could take it.
        QFAIL("a lock error");
    } catch (const FileError &e) {
        QCOMPARE(e.text(), expected);
    }
    // A refused save must neither create the missing file nor remove an existing one.
    QCOMPARE(QFileInfo::exists(path), exists);
    if (exists)
        QCOMPARE(read_bytes(path), before);
}

void TestDetailsSave::waits_for_no_one_else()
{
    ScratchDir dir;
    const QString path = dir.file("db.csv");
    write_bytes(path, kFile);
    // The save needs the file to itself, so a lock that is merely shared stops it just as an
    // exclusive one does.
    for (const QString mode : {"exclusive", "shared"}) {
        LockHolderProcess other(path, mode);
        QVERIFY(other.locked());
        QVERIFY_THROWS_EXCEPTION(LockError, database_file::save_details(path, kAnna, {{"Vorname", "Anne"}}));
        QCOMPARE(read_bytes(path), kFile);
    }
    // The same call now succeeds, which ties the failures above to the other process's lock, gone
    // with the loop's scope.
    database_file::save_details(path, kAnna, {{"Vorname", "Anne"}});
    QVERIFY(read_bytes(path).contains(";Anne;"));
}

QTEST_GUILESS_MAIN(TestDetailsSave)
#include "test_details_save.moc"
