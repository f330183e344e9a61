// Both data files as a spreadsheet program saves them, at the data layer:
// every writer of either file (the add's append, the edit's rewrite, the
// details save, the QR code creation's append, the picker save, the status
// rewrite, the widening) on a Windows-1252 file writes nothing and says the
// file is not UTF-8; on a file that starts with a byte-order mark every
// writer keeps the mark where it was, and a file without one stays without;
// every reader takes the mark for the encoding mark.

#include "data/database_file.h"
#include "data/file_problem.h"
#include "data/qr_code_file.h"
#include "support/scratch_dir.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QByteArray kMark = "\xef\xbb\xbf";
// Both headers double as expected output: append writes exactly these bytes into a file without
// content, line end included.
const QByteArray kRegisterHeader = "UUID;Anrede;Vorname;Nachname;Strasse;Hausnummer;Ort;Postleitzahl\r\n";
const QByteArray kQrHeader = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n";
const QStringList kRegisterColumns{"UUID",    "Anrede",     "Vorname", "Nachname",
                                   "Strasse", "Hausnummer", "Ort",     "Postleitzahl"};

// "Jürgen Müller" and "gültig", with "ü" as UTF-8 or as Windows-1252 (0xFC).
QByteArray register_row(const QByteArray &u) { return "a1;Herr;J" + u + "rgen;M" + u + "ller;Weg;1;Quorndel;04711\r\n"; }
// The letter stands in the status and in the picker, so two columns of the row depend on the
// encoding.
QByteArray qr_row(const QByteArray &u)
{
    return "c1;a1;2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;g" + u + "ltig;J" + u + "rgen\r\n";
}
// These constants are built from the ones above. Within one source file initialization runs from
// top to bottom, so they must stay below the headers and kMark.
const QByteArray kRegister1252 = kRegisterHeader + register_row("\xfc");
const QByteArray kQr1252 = kQrHeader + qr_row("\xfc");
const QByteArray kRegisterUtf8 = kRegisterHeader + register_row("\xc3\xbc");
const QByteArray kQrUtf8 = kQrHeader + qr_row("\xc3\xbc");

// Same code as the row in the file, with the street and number changed to Gasse 2; the details
// save sets the same two fields, so both writers must end in the same bytes.
const QStringList kEdited{"a1", "Herr", "Jürgen", "Müller", "Gasse", "2", "Quorndel", "04711"};
const QStringList kNewResident{"b2", "Frau", "Eva", "Koch", "Ring", "5", "Quorndel", "00000"};
const QStringList kNewCode{"c2", "a1", "2024-08-01T08:00:00.000Z", "kein Aktualisierungsdatum", "gültig", "Eva"};
const qr_code_file::StatusChanges kUsed{{"c1", {QString("2024-09-01T10:00:00.000Z"), "verwendet"}}};

bool is_register_writer(const QString &writer)
{
    // Decides which file a writer gets; any other name counts as a writer of the QR code file, so
    // a new register writer has to be added here too.
    return writer == "add" || writer == "edit" || writer == "details save";
}

// Runs the named writer on the file at `path`.
void write_with(const QString &writer, const QString &path)
{
    // Each name in the _data slots needs its branch here. QFAIL at the end marks the test as
    // failed but returns only from this helper, so the caller goes on.
    if (writer == "add")
        database_file::append(path, kNewResident);
    else if (writer == "edit")
        database_file::rewrite(path, kEdited, kRegisterColumns, CsvTable());
    else if (writer == "details save")
        database_file::save_details(path, QString("a1"), {{"Strasse", "Gasse"}, {"Hausnummer", "2"}});
    else if (writer == "creation")
        qr_code_file::append_code(path, kNewCode);
    else if (writer == "picker save")
        qr_code_file::save_picker(path, QString("c1"), "Eva");
    else if (writer == "status rewrite")
        qr_code_file::rewrite_status(path, kUsed);
    else if (writer == "widening")
        qr_code_file::widen_file(path);
    else
        QFAIL("no such writer");
}

}  // namespace

// The tests share one path, file(), for both kinds of data file. init and cleanup run around every
// data row as well as every plain test, so each starts in an empty folder; within a test,
// write_bytes replaces the content of the step before.
class TestSpreadsheetFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { LockedFile::set_lock_wait(200ms); }
    void init() { m_dir = std::make_unique<ScratchDir>(); }
    void cleanup() { m_dir.reset(); }

    void no_writer_writes_into_windows_1252_data();
    void no_writer_writes_into_windows_1252();
    void every_writer_keeps_the_mark_data();
    void every_writer_keeps_the_mark();
    void an_add_to_a_file_of_only_the_mark_writes_the_header_after_it();
    void readers_take_the_mark_for_the_encoding_mark();
    void the_creation_checks_the_file_before_its_request();
    void problem_lines_name_the_file_and_what_to_do();

private:
    QString file() const { return m_dir->file("daten.csv"); }
    std::unique_ptr<ScratchDir> m_dir;
};

void TestSpreadsheetFiles::no_writer_writes_into_windows_1252_data()
{
    QTest::addColumn<QString>("writer");
    for (const char *writer :
         {"add", "edit", "details save", "creation", "picker save", "status rewrite", "widening"})
        QTest::newRow(writer) << QString(writer);
}

void TestSpreadsheetFiles::no_writer_writes_into_windows_1252()
{
    QFETCH(QString, writer);
    const QByteArray before = is_register_writer(writer) ? kRegister1252 : kQr1252;
    write_bytes(file(), before);
    try {
        write_with(writer, file());
        // QFAIL returns from the test and throws nothing, so the handler below cannot swallow it.
        QFAIL("written");
    } catch (const FileError &e) {
        // The message must hold both the finding and the advice, the format to save in.
        QVERIFY2(e.text().contains("nicht im Format UTF-8 gespeichert"), qPrintable(e.text()));
        QVERIFY2(e.text().contains("„CSV UTF-8“"), qPrintable(e.text()));
    }
    QCOMPARE(read_bytes(file()), before);
    // A refused write must not leave a journal beside the data file either.
    QVERIFY(!QFile::exists(file() + ".journal"));
}

void TestSpreadsheetFiles::every_writer_keeps_the_mark_data()
{
    QTest::addColumn<QString>("writer");
    // The test puts the mark in front of both values itself, so one row serves for files with and
    // without it.
    QTest::addColumn<QByteArray>("before");  // without the mark
    QTest::addColumn<QByteArray>("after");

    const QByteArray used =
            "c1;a1;2024-07-29T08:15:30.123Z;2024-09-01T10:00:00.000Z;verwendet;J\xc3\xbcrgen\r\n";
    QTest::newRow("add") << "add" << kRegisterUtf8
                         << kRegisterUtf8 + "b2;Frau;Eva;Koch;Ring;5;Quorndel;00000\r\n";
    QTest::newRow("edit") << "edit" << kRegisterUtf8
                          << kRegisterHeader + "a1;Herr;J\xc3\xbcrgen;M\xc3\xbcller;Gasse;2;Quorndel;04711\r\n";
    QTest::newRow("details save") << "details save" << kRegisterUtf8
                                  << kRegisterHeader
                                             + "a1;Herr;J\xc3\xbcrgen;M\xc3\xbcller;Gasse;2;Quorndel;04711\r\n";
    QTest::newRow("creation") << "creation" << kQrUtf8
                              << kQrUtf8 + "c2;a1;2024-08-01T08:00:00.000Z;kein Aktualisierungsdatum;g\xc3\xbcltig;Eva\r\n";
    // replace changes its object in place and kQrUtf8 is const, hence the copy. The name occurs
    // only in the picker field; the second replace reflects that this writer ends all lines in LF.
    QTest::newRow("picker save") << "picker save" << kQrUtf8
                                 << QByteArray(kQrUtf8).replace("J\xc3\xbcrgen", "Eva").replace("\r\n", "\n");
    QTest::newRow("status rewrite") << "status rewrite" << kQrUtf8 << kQrHeader + used;
    QTest::newRow("widening an old file")
            << "widening" << QByteArray("UUID;Besitzer;Ausgestellt;UseDate;Status\r\nc1;a1;t;u;g\xc3\xbcltig\r\n")
            << QByteArray("UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\nc1;a1;t;u;g\xc3\xbcltig;\n");
    // The header already has six columns, so even the CR LF line ends stay, unlike in the case
    // above.
    QTest::newRow("widening a current file") << "widening" << kQrUtf8 << kQrUtf8;
}

void TestSpreadsheetFiles::every_writer_keeps_the_mark()
{
    QFETCH(QString, writer);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    // With the mark it stays, once; without it none comes.
    for (const QByteArray &mark : {kMark, QByteArray()}) {
        // The whole file is compared, so a mark that is lost, doubled or moved behind the header
        // shows up, and in the second round one that was added.
        write_bytes(file(), mark + before);
        write_with(writer, file());
        QCOMPARE(read_bytes(file()), mark + after);
    }
}

void TestSpreadsheetFiles::an_add_to_a_file_of_only_the_mark_writes_the_header_after_it()
{
    // Three bytes are in the file, but none of them is content: append must treat it as empty and
    // still write behind the mark, not over it.
    write_bytes(file(), kMark);
    database_file::append(file(), kNewResident);
    QCOMPARE(read_bytes(file()), kMark + kRegisterHeader + "b2;Frau;Eva;Koch;Ring;5;Quorndel;00000\r\n");

    write_bytes(file(), kMark);
    qr_code_file::append_code(file(), kNewCode);
    QCOMPARE(read_bytes(file()),
             kMark + kQrHeader + "c2;a1;2024-08-01T08:00:00.000Z;kein Aktualisierungsdatum;g\xc3\xbcltig;Eva\r\n");
}

void TestSpreadsheetFiles::readers_take_the_mark_for_the_encoding_mark()
{
    write_bytes(file(), kMark + kRegisterUtf8);
    const database_file::Content content = database_file::load(file());
    QCOMPARE(content.headers, kRegisterColumns);
    // With the mark still stuck to the first name, UUID would count as missing although the column
    // is there.
    QCOMPARE(database_file::missing_column(content.headers), std::nullopt);
    const database_file::Record record = database_file::find_record(file(), "a1");
    QCOMPARE(database_file::value_of(record, "UUID").toString(), QString("a1"));
    QCOMPARE(database_file::value_of(record, "Nachname").toString(), QString("Müller"));

    write_bytes(file(), kMark + kQrUtf8);
    const qr_code_file::StatusRows status = qr_code_file::read_status_rows(file());
    QCOMPARE(status.header.value(0), QString("UUID"));
    QCOMPARE(status.rows.size(), 1);
    QCOMPARE(qr_code_file::rows_after_header(file()).row(0).value(4), QString("gültig"));
    QCOMPARE(qr_code_file::picker_name(file(), "c1"), QString("Jürgen"));
    // read hands the mark on with the bytes, so owner_rows has to pass over it by itself.
    const qr_code_file::OwnerRows owned = qr_code_file::owner_rows(qr_code_file::read(file()), QString("a1"));
    QVERIFY(owned.has_header);
    QCOMPARE(owned.rows.size(), 1);

    // Only the mark: no header, as for an empty file.
    write_bytes(file(), kMark);
    // owner_rows reports the missing header through has_header, while the three calls below throw
    // HeaderError.
    QVERIFY(!qr_code_file::owner_rows(qr_code_file::read(file()), QString("a1")).has_header);
    QVERIFY_THROWS_EXCEPTION(HeaderError, database_file::load(file()));
    QVERIFY_THROWS_EXCEPTION(HeaderError, qr_code_file::rows_after_header(file()));
    // This is another failure than for a file with a header but no rows, which the rewrite reports
    // as having no data rows.
    QVERIFY_THROWS_EXCEPTION(HeaderError, qr_code_file::rewrite_status(file(), kUsed));
    QCOMPARE(read_bytes(file()), kMark);
}

void TestSpreadsheetFiles::the_creation_checks_the_file_before_its_request()
{
    // init has just made the folder, so nothing is at this path yet. The check must let that pass,
    // since append_code creates a missing file with its header.
    qr_code_file::check_before_append(file());  // missing: the append makes it
    write_bytes(file(), kMark + kQrUtf8);
    qr_code_file::check_before_append(file());
    write_bytes(file(), kQr1252);
    QVERIFY_THROWS_EXCEPTION(NotUtf8Error, qr_code_file::check_before_append(file()));
    QCOMPARE(read_bytes(file()), kQr1252);
}

void TestSpreadsheetFiles::problem_lines_name_the_file_and_what_to_do()
{
    const QString path = m_dir->file("datenbank.csv");
    // The exceptions are made by hand and no file is written. The text names the file without its
    // folder, and the advice depends on the exception's type.
    QCOMPARE(file_problem::text(NotUtf8Error(path), path),
             QString("Die Datei datenbank.csv ist nicht im Format UTF-8 gespeichert. Bitte in der "
                     "Tabellenkalkulation als „CSV UTF-8“ speichern."));
    QCOMPARE(file_problem::text(LockError(path + ": gesperrt"), path),
             QString("Die Datei datenbank.csv wird gerade an einem anderen Arbeitsplatz verwendet. Bitte die "
                     "Ansicht in einem Moment erneut öffnen."));
    // Only the advice changes with Again::Restart: start the program again later, where the
    // default says to open the view again.
    QCOMPARE(file_problem::text(LockError(path + ": gesperrt"), path, file_problem::Again::Restart),
             QString("Die Datei datenbank.csv wird gerade an einem anderen Arbeitsplatz verwendet. Bitte das "
                     "Programm später neu starten, um sie zu lesen."));
    QCOMPARE(file_problem::text(MissingFileError(path), path),
             QString("Die Datei datenbank.csv wurde nicht gefunden. Bitte den Pfad in den Einstellungen der "
                     "Anmeldeseite prüfen."));
    QCOMPARE(file_problem::text(HeaderError(path), path),
             QString("Die Datei datenbank.csv hat keine Kopfzeile. Bitte die Spaltennamen als erste Zeile "
                     "eintragen."));
    // The column name makes the difference: without it the header as a whole is reported missing,
    // with it only that column.
    QCOMPARE(file_problem::text(HeaderError(path, "UUID"), path),
             QString("In der Kopfzeile der Datei datenbank.csv fehlt die Spalte „UUID“. Bitte die Kopfzeile "
                     "ergänzen."));
    // The two paths differ on purpose: the sentence names qrcodes.csv from the second argument,
    // not the file in the exception's text. The detail "kaputt" is not shown; the sentence points
    // to log.txt instead.
    QCOMPARE(file_problem::text(FileError(path + ": kaputt"), "G:/daten/qrcodes.csv"),
             QString("Die Datei qrcodes.csv kann nicht gelesen werden. Bitte den Pfad und die Zugriffsrechte "
                     "prüfen; Einzelheiten stehen in log.txt."));
}

// The class with Q_OBJECT stands in a .cpp file, so the .moc include below has to stay, or its
// meta-object would not be linked in.
QTEST_GUILESS_MAIN(TestSpreadsheetFiles)
#include "test_spreadsheet_files.moc"
