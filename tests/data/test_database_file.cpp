// The database file on disk: how it reads and what each write leaves behind,
// to the byte, with other workstations' locks held by real processes.

#include "core/csv_codec.h"
#include "core/csv_table.h"
#include "data/database_file.h"
#include "support/file_size_limit.h"
#include "support/lock_holder_process.h"
#include "support/register_files.h"
#include "support/scratch_dir.h"

#include <QtTest>
#include <thread>


using namespace std::chrono_literals;
using namespace register_files;
using Rows = QList<csv::Row>;

namespace {

// Copies the table into nested lists so that QCOMPARE can hold it against csv::parse or a list
// written out in a test. A row without fields becomes an empty list, so blank lines stay visible
// in the comparison.
QList<QStringList> rows_of(const CsvTable &table)
{
    QList<QStringList> rows;
    for (qsizetype r = 0; r < table.row_count(); ++r)
        rows.append(table.row(r));
    return rows;
}

}  // namespace

// Every test works on one file in a scratch folder of its own. The lock wait is the one setting
// that outlives a test, so a test that changes it has to put it back.
class TestDatabaseFile : public QObject {
    Q_OBJECT

private slots:
    // Kept short because several tests expect a lock to be refused. The setting is static and
    // holds for the whole run; rewrite_waits_for_the_other_writer raises it and restores this same
    // value.
    void initTestCase() { LockedFile::set_lock_wait(300ms); }
    // Qt Test calls this before every data row, not just once per function. The rows marked "no
    // file" rely on that: a datenbank.csv from the row before would make them test something else.
    void init() { m_dir = std::make_unique<ScratchDir>(); }
    void cleanup() { m_dir.reset(); }

    void reads_as_the_codec_does_data();
    void reads_as_the_codec_does();
    void writes_the_codec_form();
    void load_data();
    void load();
    void rewrite_data();
    void rewrite();
    void rewrite_keeps_what_others_wrote_meanwhile();
    void rewrite_waits_for_the_other_writer();
    void append_data();
    void append();
    void locked_by_another_workstation_data();
    void locked_by_another_workstation();
    void failed_write_leaves_the_file_as_it_was();
    void find_record_data();
    void find_record();
    void find_record_shares_with_readers();

private:
    QString path() const { return m_dir->file("datenbank.csv"); }
    std::unique_ptr<ScratchDir> m_dir;
};

void TestDatabaseFile::reads_as_the_codec_does_data()
{
    // No expected rows are listed, because the codec's own reading of the same text is the
    // measure. A new row needs nothing but an awkward text.
    QTest::addColumn<QString>("text");

    QTest::newRow("empty text") << "";
    QTest::newRow("CR LF, LF and CR lines") << "UUID;x\r\n1;a\n2;b\r3;\"c;d\"";
    QTest::newRow("empty lines") << "a\r\n\r\nb\r\n\n\r";
    QTest::newRow("LF then CR") << "a\n\rb";
    QTest::newRow("trailing separator") << "a;\r\n;\r\n";
    QTest::newRow("quoted empty field") << "\"\";x";
    QTest::newRow("quote inside unquoted field") << "ab\"c;d\"\r\n";
    QTest::newRow("text after closing quote") << "\"ab\"cd;e\r\n\"a\"b\"c\"\n";
    QTest::newRow("doubled quotes") << "\"\"\"a\"\"\"\"b\";\"x\"\"\"y";
    QTest::newRow("line breaks inside quotes") << "1;\"zwei\r\nZeilen\";x\r\n2;\"a\nb\"\n3;\"c\rd\"\r";
    QTest::newRow("open quote at the end") << "1;\"bc\r\nde";
    QTest::newRow("open quote, nothing after") << "1;\"";
    QTest::newRow("open after doubled quote") << "\"ab\"\"";
    QTest::newRow("byte-order mark") << QChar(0xfeff) + QString("UUID;x\r\n1;y");
    QTest::newRow("umlauts") << "Jürgen;Weiß;\"Öz;türk\"";
}

// The compact rows must hold exactly what the codec reads.
void TestDatabaseFile::reads_as_the_codec_does()
{
    QFETCH(QString, text);
    const CsvTable table = CsvTable::parse(text);
    QCOMPARE(rows_of(table), csv::parse(text));
    // Asks for the field one past the last. It has to come back empty, not as the first field of
    // the following row; in a blank row that is already field 0.
    for (qsizetype r = 0; r < table.row_count(); ++r)
        QCOMPARE(table.field(r, table.field_count(r)), QStringView());
}

void TestDatabaseFile::writes_the_codec_form()
{
    // Covers each reason for quoting (quote, separator, line break) and also sets a row with one
    // empty field beside a row with no field at all.
    const Rows rows{{"a1", "Haus \"Zur Post\"", "12;14", "a\r\nb", ""}, {""}, {}, {"x", "Weiß"}};
    CsvTable table = CsvTable::parse(QString());
    for (const csv::Row &row : rows)
        table.append_row(row);
    // Index 3 is the last row, {"x", "Weiß"}. It is replaced by a shorter text and comes right
    // after a row without fields, so wrong row bounds would show in the encoded result.
    table.replace_row(3, {"y", "Öl"});

    QString expected;
    // The expected text is built row by row with the codec, with the replacement standing where
    // the "x" row was.
    for (const csv::Row &row : Rows{rows[0], rows[1], rows[2], {"y", "Öl"}})
        expected += csv::encode_row(row);
    QString written;
    table.encode_rows(written);
    QCOMPARE(written, expected);
    // The lookup has to follow the replacement: "y" is found at its row, and the overwritten "x"
    // is gone.
    QCOMPARE(table.find_uuid(u"y"), 3);
    QCOMPARE(table.find_uuid(u"x"), -1);
}

void TestDatabaseFile::load_data()
{
    // A null array and an empty one mean different things: QByteArray() leaves the file out,
    // QByteArray("") creates one of zero bytes. Here both have to fail.
    QTest::addColumn<QByteArray>("bytes");  // null: no file
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<bool>("fails");

    const QStringList header{"UUID", "Anrede", "Vorname", "Nachname", "Strasse", "Hausnummer", "Ort", "Postleitzahl"};
    const QStringList anna{"a1", "Frau", "Anna", "Meier", "Lindenweg", "12", "Quorndel", "04711"};
    QTest::newRow("missing") << QByteArray() << QStringList() << QList<QStringList>() << true;
    QTest::newRow("empty") << QByteArray("") << QStringList() << QList<QStringList>() << true;
    QTest::newRow("header only") << kHeader << header << QList<QStringList>() << false;
    QTest::newRow("LF lines") << QByteArray(kHeader + kAnna).replace("\r\n", "\n") << header
                              << QList<QStringList>{anna} << false;
    // Left in place, the mark would become part of the first column's name, and that name would no
    // longer equal "UUID".
    QTest::newRow("byte-order mark is no part of the first name")
            << "\xef\xbb\xbf" + kHeader + kAnna << header << QList<QStringList>{anna} << false;
    // Rows are neither padded nor cut to the eight columns of the header: one keeps 2 fields, one
    // keeps 10, and the blank line between them stays as a row with none. Code that indexes a
    // loaded row by column must allow for that.
    QTest::newRow("short, long and blank rows")
            << kHeader + "s;Frau\r\n\r\nl;1;2;3;4;5;6;7;8;9\r\n" << header
            << QList<QStringList>{{"s", "Frau"}, {}, {"l", "1", "2", "3", "4", "5", "6", "7", "8", "9"}} << false;
    QTest::newRow("quoted line break") << kHeader + "q;\"Frau\r\nDr.\";x\r\n" << header
                                       << QList<QStringList>{{"q", "Frau\r\nDr.", "x"}} << false;
    // The byte e4 opens a three-byte sequence in UTF-8, but a plain "u" follows. The load has to
    // fail as a whole and not hand out a damaged name.
    QTest::newRow("not UTF-8") << kHeader + "w;Fr\xe4u\r\n" << QStringList() << QList<QStringList>() << true;
    // Here the text is valid up to its last byte, c3, which announces a second byte that never
    // comes. The decoder notices this only if it is also asked at the end of the input.
    QTest::newRow("cut UTF-8 at the end") << kHeader + "w;M\xc3" << QStringList() << QList<QStringList>() << true;
}

void TestDatabaseFile::load()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, headers);
    QFETCH(QList<QStringList>, rows);
    QFETCH(bool, fails);

    if (!bytes.isNull())
        write_bytes(path(), bytes);
    try {
        const database_file::Content content = database_file::load(path());
        // Reached when load did not throw, so it catches a row that should have failed but was
        // read. The check in the handler covers the opposite case.
        QVERIFY(!fails);
        QCOMPARE(content.headers, headers);
        QCOMPARE(rows_of(content.rows), rows);
    } catch (const FileError &e) {
        QVERIFY2(fails, e.what());
        QVERIFY(QString::fromUtf8(e.what()).startsWith(path() + ": "));
    }
    QCOMPARE(QFile::exists(path()), !bytes.isNull());  // a load never creates the file
}

void TestDatabaseFile::rewrite_data()
{
    QTest::addColumn<QByteArray>("before");  // null: no file
    QTest::addColumn<QStringList>("updated_entry");
    QTest::addColumn<QByteArray>("after");

    const QStringList bernd{"b2", "Herr", "Bernd \"B\"", "Ober;meier", "Am Bach", "3a", "Quorndel", ""};
    // Bernd's entry as the codec writes it: inner quotes doubled, the name with a separator
    // quoted, and the empty postcode still marked by the semicolon before the line end.
    const QByteArray bernd_line = "b2;Herr;\"Bernd \"\"B\"\"\";\"Ober;meier\";Am Bach;3a;Quorndel;\r\n";
    QTest::newRow("in place, others as they were")
            << three_rows() << bernd << kHeader + kAnna + bernd_line + kCarla;
    // A rewrite encodes all rows again, so the line ends change even in rows whose fields did not.
    // An append, by contrast, leaves the existing bytes alone.
    QTest::newRow("LF lines come back as CR LF")
            << QByteArray(three_rows()).replace("\r\n", "\n") << bernd << kHeader + kAnna + bernd_line + kCarla;
    // With a UUID that occurs twice, the first row takes the change and the second stays as it
    // was.
    QTest::newRow("first of two with the UUID")
            << kHeader + kBernd + kBernd << bernd << kHeader + bernd_line + kBernd;
    QTest::newRow("UUID not in the file: after the last row") << kHeader + kAnna << bernd
                                                              << kHeader + kAnna + bernd_line;
    QTest::newRow("blank and short rows kept") << kHeader + "\r\nx;1\r\n" + kBernd << bernd
                                               << kHeader + "\r\nx;1\r\n" + bernd_line;
    QTest::newRow("byte-order mark kept") << "\xef\xbb\xbf" + kHeader + kBernd << bernd
                                          << "\xef\xbb\xbf" + kHeader + bernd_line;
    // Missing or empty: the header and rows in memory, with the change.
    QTest::newRow("missing file") << QByteArray() << bernd << kHeader + kAnna + bernd_line;
    QTest::newRow("empty file") << QByteArray("") << bernd << kHeader + kAnna + bernd_line;
}

void TestDatabaseFile::rewrite()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, updated_entry);
    QFETCH(QByteArray, after);

    if (!before.isNull())
        write_bytes(path(), before);
    // Deliberately different from most of the files above: it holds Anna and the old Bernd, but no
    // Carla. Where the file has content, that content wins, so Carla survives in the first data
    // row; the rows in memory count when the file is missing or empty.
    const database_file::Content memory{csv::parse(QString::fromUtf8(kHeader)).value(0),
                                        CsvTable::parse(QString::fromUtf8(kAnna + kBernd))};
    database_file::rewrite(path(), updated_entry, memory.headers, memory.rows);
    QCOMPARE(read_bytes(path()), after);
}

// Workstation A adds a resident while B, which loaded before, edits another.
void TestDatabaseFile::rewrite_keeps_what_others_wrote_meanwhile()
{
    write_bytes(path(), kHeader + kAnna + kBernd);
    const database_file::Content loaded = database_file::load(path());
    // From here on the loaded content is out of date, as it knows nothing of Carla. Were the
    // rewrite to save loaded.rows, her row would be lost.
    database_file::append(path(), csv::parse(QString::fromUtf8(kCarla)).value(0));

    QStringList anna = loaded.rows.row(0);
    anna[3] = "Meier-Schulz";
    database_file::rewrite(path(), anna, loaded.headers, loaded.rows);
    QCOMPARE(read_bytes(path()),
             kHeader + QByteArray(kAnna).replace("Meier", "Meier-Schulz") + kBernd + kCarla);
}

// Two saves at once: the second waits for the first's lock and then changes
// the file as the first left it.
void TestDatabaseFile::rewrite_waits_for_the_other_writer()
{
    write_bytes(path(), kHeader + kAnna);
    const database_file::Content loaded = database_file::load(path());
    LockHolderProcess first(path());
    QVERIFY(first.locked());

    // The second writer must outlast everything the first does below, which 300 ms might not
    // allow. Set before the thread starts, so that its rewrite already sees the new value.
    LockedFile::set_lock_wait(20000ms);
    QString error;
    // An exception that left the thread's function would end the whole process, so its text is
    // kept in error and compared after the join.
    std::thread second([&] {
        try {
            database_file::rewrite(path(), {"a1", "Frau", "Anna", "Meier-Schulz"}, loaded.headers, loaded.rows);
        } catch (const std::exception &e) {
            error = e.what();
        }
    });
    // What the first writer writes while it holds the lock.
    {
        // Closing the file at the end of this block flushes the row to disk. That has to happen
        // before the lock is released, or the second writer could read the file without Bernd.
        QFile file(path());
        QVERIFY(file.open(QIODevice::Append));
        file.write(kBernd);
    }
    first.release();
    // The thread uses loaded and error by reference, so neither the checks nor the end of the
    // function may come before it has finished.
    second.join();
    LockedFile::set_lock_wait(300ms);

    QCOMPARE(error, QString());
    QCOMPARE(read_bytes(path()), kHeader + "a1;Frau;Anna;Meier-Schulz\r\n" + kBernd);
}

void TestDatabaseFile::append_data()
{
    QTest::addColumn<QByteArray>("before");  // null: no file
    QTest::addColumn<QByteArray>("after");

    const QByteArray row = "n9;Frau;\"Eva \"\"E\"\"\";Ko;\"Weg;1\";2;Quorndel;00000\r\n";
    QTest::newRow("missing file gets the header") << QByteArray() << kHeader + row;
    QTest::newRow("empty file gets the header") << QByteArray("") << kHeader + row;
    QTest::newRow("header only") << kHeader << kHeader + row;
    QTest::newRow("after the last row") << three_rows() << three_rows() + row;
    // The old lines keep their LF ends and the two-column header stays; just the new row ends in
    // CR LF.
    QTest::newRow("LF file") << QByteArray("UUID;Anrede\na;b\n") << QByteArray("UUID;Anrede\na;b\n") + row;
    // chopped(2) takes the CR LF off Anna's line. The append has to supply it first, or the new
    // UUID would run on from her postcode as "04711n9".
    QTest::newRow("last line without its end") << kHeader + kAnna.chopped(2) << kHeader + kAnna + row;
}

void TestDatabaseFile::append()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    if (!before.isNull())
        write_bytes(path(), before);
    database_file::append(path(), {"n9", "Frau", "Eva \"E\"", "Ko", "Weg;1", "2", "Quorndel", "00000"});
    QCOMPARE(read_bytes(path()), after);
}

void TestDatabaseFile::locked_by_another_workstation_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("exclusive");  // the other's lock

    // Even a shared lock held elsewhere must stop all three, load included, so load needs the file
    // to itself although the caller just wants to read.
    for (const char *operation : {"load", "rewrite", "append"}) {
        QTest::addRow("%s, shared", operation) << operation << false;
        QTest::addRow("%s, exclusive", operation) << operation << true;
    }
    // There is no shared row for this one, since find_record gets along with other readers;
    // find_record_shares_with_readers covers that.
    QTest::newRow("find_record, exclusive") << "find_record" << true;
}

void TestDatabaseFile::locked_by_another_workstation()
{
    QFETCH(QString, operation);
    QFETCH(bool, exclusive);

    write_bytes(path(), three_rows());
    LockHolderProcess other(path(), exclusive ? "exclusive" : "shared");
    QVERIFY(other.locked());
    const database_file::Content memory{{"UUID"}, CsvTable()};
    try {
        if (operation == "load")
            database_file::load(path());
        else if (operation == "rewrite")
            database_file::rewrite(path(), {"a1", "Frau"}, memory.headers, memory.rows);
        else if (operation == "append")
            database_file::append(path(), {"n9", "Frau"});
        else
            database_file::find_record(path(), "a1");
        QFAIL("the lock was granted");
    } catch (const LockError &e) {
        QVERIFY(e.text().startsWith(path() + ": "));
    }
    QCOMPARE(read_bytes(path()), three_rows());
}

void TestDatabaseFile::failed_write_leaves_the_file_as_it_was()
{
#ifdef Q_OS_UNIX
    write_bytes(path(), three_rows());
    const database_file::Content loaded = database_file::load(path());
    const QStringList long_entry{"b2", "Herr", QString(2000, u'x')};
    {
        // The entry's 2000 characters cannot fit into 1024 bytes. The limit ends with this block,
        // so the rewrite after it runs without one.
        FileSizeLimit limit(1024);
        QVERIFY_THROWS_EXCEPTION(FileError, database_file::rewrite(path(), long_entry, loaded.headers, loaded.rows));
        QCOMPARE(read_bytes(path()), three_rows());
        QVERIFY_THROWS_EXCEPTION(FileError, database_file::append(path(), long_entry));
        QCOMPARE(read_bytes(path()), three_rows());
    }
    // The same save now has to succeed, which shows that the two failures left nothing behind that
    // blocks later writes.
    database_file::rewrite(path(), long_entry, loaded.headers, loaded.rows);
    QVERIFY(read_bytes(path()).contains(QString(2000, u'x').toUtf8()));
#else
    QSKIP("needs a file size limit");
#endif
}

void TestDatabaseFile::find_record_data()
{
    using database_file::Record;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<Record>("record");
    // The count shows where the search stops: b2 is the second of three rows, so 2 are read, while
    // an unknown UUID costs all 3.
    QTest::addColumn<int>("visited");  // records read; -1: fails

    const Record bernd{{"UUID", "b2"}, {"Anrede", "Herr"}, {"Vorname", "Bernd"}, {"Nachname", "Obermeier"},
                       {"Strasse", "Am Bach"}, {"Hausnummer", "3a"}, {"Ort", "Quorndel"}, {"Postleitzahl", "04711"}};
    QTest::newRow("found") << three_rows() << "b2" << bernd << 2;
    QTest::newRow("first of two") << kHeader + kBernd + QByteArray(kBernd).replace("Herr", "Dr.") << "b2" << bernd << 1;
    QTest::newRow("none carries it") << three_rows() << "zz" << Record() << 3;
    QTest::newRow("compared as stored") << kHeader + " b2;Herr\r\n" << "b2" << Record() << 1;
    QTest::newRow("header only") << kHeader << "b2" << Record() << 0;
    QTest::newRow("empty file") << QByteArray("") << "" << Record() << 0;
    QTest::newRow("blank lines are no records") << kHeader + "\r\n\r\n" << "" << Record() << 0;
    // Columns the row does not reach are still listed, with a null QVariant as value, so a caller
    // can tell a missing field from an empty one.
    const Record short_row{{"UUID", "s"}, {"Anrede", "Frau"}, {"Vorname", QVariant()}, {"Nachname", QVariant()},
                           {"Strasse", QVariant()}, {"Hausnummer", QVariant()}, {"Ort", QVariant()},
                           {"Postleitzahl", QVariant()}};
    QTest::newRow("short row") << kHeader + "s;Frau\r\n" << "s" << short_row << 1;
    QTest::newRow("in the header's order, not by name")
            << QByteArray("Ort;UUID;Vorname;Anrede\r\nQuorndel;b2;Bernd;Herr\r\n") << "b2"
            << Record{{"Ort", "Quorndel"}, {"UUID", "b2"}, {"Vorname", "Bernd"}, {"Anrede", "Herr"}} << 1;
    // Ort first appears in second place with "Alt"; the fourth column then replaces the value with
    // "Neu" but does not add or move an entry.
    QTest::newRow("two columns of one name: the first place, the later value")
            << QByteArray("UUID;Ort;Vorname;Ort\r\nb2;Alt;Bernd;Neu\r\n") << "b2"
            << Record{{"UUID", "b2"}, {"Ort", "Neu"}, {"Vorname", "Bernd"}} << 1;
    // A missing UUID column is an error once there is a row to compare. With the header alone, as
    // in the next case, the search ends with an empty record.
    QTest::newRow("no UUID column") << QByteArray("ID;Anrede\r\nb2;Herr\r\n") << "b2" << Record() << -1;
    QTest::newRow("no UUID column, no rows") << QByteArray("ID;Anrede\r\n") << "b2" << Record() << 0;
    QTest::newRow("not UTF-8") << kHeader + "b2;Fr\xe4u\r\n" << "b2" << Record() << -1;
}

void TestDatabaseFile::find_record()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, uuid);
    QFETCH(database_file::Record, record);
    QFETCH(int, visited);

    write_bytes(path(), bytes);
    int seen = 0;
    try {
        // The callback runs once per record read, the matching one included, and serves here
        // purely as a counter.
        const database_file::Record found = database_file::find_record(
                path(), uuid, [&](const QStringList &, const CsvTable &, qsizetype) { ++seen; });
        QVERIFY(visited >= 0);
        QCOMPARE(found, record);
        QCOMPARE(seen, visited);
    } catch (const FileError &e) {
        QVERIFY2(visited < 0, e.what());
    }
}

void TestDatabaseFile::find_record_shares_with_readers()
{
    write_bytes(path(), three_rows());
    LockHolderProcess reader(path(), "shared");
    QVERIFY(reader.locked());
    QCOMPARE(database_file::value_of(database_file::find_record(path(), "a1"), "Vorname").toString(), QString("Anna"));
    // A missing file throws, whereas an empty one gives an empty record.
    QVERIFY_THROWS_EXCEPTION(FileError, database_file::find_record(m_dir->file("fehlt.csv"), "a1"));
}

QTEST_GUILESS_MAIN(TestDatabaseFile)
#include "test_database_file.moc"
