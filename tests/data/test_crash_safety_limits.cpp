// The data files under the system's limits, with real processes: a file size
// limit below the new size as on a full disk, a user who may read the shared
// files but not write them, one who may write a file but not its folder, and
// a journal that cannot be removed. Whatever happens, the file holds its old
// content or its new one, never less.

#include "crash_safety_fixture.h"

class TestCrashSafetyLimits : public QObject, public CrashSafetyFixture {
    Q_OBJECT

private slots:
    void initTestCase() { CrashSafetyFixture::initTestCase(); }
    void init() { CrashSafetyFixture::init(); }
    void cleanup() { CrashSafetyFixture::cleanup(); }
    void size_limit_below_the_new_size_data();
    void size_limit_below_the_new_size();
    void read_rights_suffice_to_read();
    void save_needs_the_right_to_create_in_the_folder();
    void journal_that_cannot_be_removed();
};

void TestCrashSafetyLimits::size_limit_below_the_new_size_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("cause");

    const QByteArray small = register_with("A", 3);
    const QByteArray big = register_with("A", 300);
    const QByteArray old_small = old_qr_codes(3), old_big = old_qr_codes(300);
    const QString cut = "Bytes geschrieben, der Datenträger ist vielleicht voll: File too large";
    // The journal (the old content and a line) fits, the new content does not.
    QTest::newRow("list rewrite") << "edit" << big << qint64(big.size() + 100) << cut;
    QTest::newRow("details save") << "details" << big << qint64(big.size() + 100) << cut;
    QTest::newRow("widening") << "widen" << old_big << qint64(old_big.size() + 100) << cut;
    // Not even the journal fits: nothing is touched.
    QTest::newRow("widening of a small file") << "widen" << old_small << qint64(old_small.size() + 5)
                                              << "Das Journal kann nicht geschrieben werden (nur";
    QTest::newRow("details save, no room for the journal")
            << "details" << small << qint64(small.size() + 5) << "Das Journal kann nicht geschrieben werden (nur";
    QTest::newRow("append") << "append" << small << qint64(small.size() + 20) << cut;
    const QByteArray codes = qr_code_file::widen(old_big);
    QTest::newRow("picker save") << "picker" << codes << qint64(codes.size() + 100) << cut;
    QTest::newRow("status rewrite") << "status" << codes << qint64(codes.size() + 100) << cut;
    QTest::newRow("QR code append") << "append_code" << codes << qint64(codes.size() + 20) << cut;
}

// As on a full disk or a quota: the file keeps its old content, and the
// failure says why.
void TestCrashSafetyLimits::size_limit_below_the_new_size()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, writer);
    QFETCH(QByteArray, before);
    QFETCH(qint64, limit);
    QFETCH(QString, cause);
    const QString path = QStringList{"widen", "picker", "status", "append_code"}.contains(writer) ? qr() : db();
    write_bytes(path, before);

    QString failure;
    {
        FileSizeLimit full(limit);
        try {
            if (writer == "edit") {
                database_file::rewrite(path, {kUuid, "Frau", QString(300, u'x')}, {}, {});
            } else if (writer == "details") {
                database_file::save_details(path, kUuid, {{"Vorname", QString(300, u'x')}});
            } else if (writer == "widen") {
                qr_code_file::widen_file(path);
            } else if (writer == "picker") {
                qr_code_file::save_picker(path, QString("c7"), QString(300, u'x'));
            } else if (writer == "status") {
                // Every row's use date grows past the limit.
                qr_code_file::StatusChanges all;
                for (int i = 0; i < 300; ++i)
                    all.insert("c" + QString::number(i), {QString(40, u'9'), "verwendet"});
                qr_code_file::rewrite_status(path, all);
            } else if (writer == "append_code") {
                qr_code_file::append_code(path, {"neu", kUuid, QString(300, u'x')});
            } else {
                database_file::append(path, {"neu", "Frau", QString(300, u'x')});
            }
        } catch (const FileError &e) {
            failure = e.text();
        }
    }
    QVERIFY2(failure.contains(cause), qPrintable(failure));
    QCOMPARE(read_bytes(path), before);
    QVERIFY(!journal::exists(path));
#else
    QSKIP("needs a file size limit");
#endif
}

// A user who may read the shared files but not write them sees the rows;
// a save says that the file cannot be written.
void TestCrashSafetyLimits::read_rights_suffice_to_read()
{
#ifdef Q_OS_UNIX
    write_bytes(db(), register_files::three_rows());
    write_bytes(qr(), "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n"
                      "c1;a1;2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;g\xc3\xbcltig;Anwohner\r\n"
                      "c2;a1;2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;g\xc3\xbcltig;Anwohner\r\n");
    write_bytes(m_dir->file("config.ini"), register_files::config_for("datenbank.csv", "qrcodes.csv") + "[USER]\n");
    for (const QString &file : {db(), qr(), m_dir->file("config.ini")})
        QVERIFY(QFile::setPermissions(file, kReadOnly));
    QVERIFY(QFile::setPermissions(m_dir->path(), kReadOnly | kEnterable));

    const OtherUser::Run run = run_as_other_user({"screens", "a1"});
    QVERIFY2(run.finished && run.exit_code == 0, qPrintable(run.summary()));
    // The screens' own console lines come in between.
    QStringList lines;
    for (const QString &line : QString::fromUtf8(run.out).split('\n')) {
        if (line.startsWith("rows ") || line.startsWith("codes ") || line.contains("saved"))
            lines.append(line);
    }
    QCOMPARE(lines.value(0), QString("rows 3"));
    QCOMPARE(lines.value(1), QString("codes 2"));
    QVERIFY2(lines.value(2).startsWith("not saved: datenbank.csv: Die Datei kann nicht zum Schreiben geöffnet werden"),
             qPrintable(lines.value(2)));
    QCOMPARE(read_bytes(db()), register_files::three_rows());
#else
    QSKIP("needs POSIX rights");
#endif
}

// A user who may write the file but not create a file in its folder cannot
// keep the journal beside it: a save says so and leaves the file as it was.
void TestCrashSafetyLimits::save_needs_the_right_to_create_in_the_folder()
{
#ifdef Q_OS_UNIX
    write_bytes(db(), register_files::three_rows());
    QVERIFY(QFile::setPermissions(db(), kReadOnly | kWritable));
    QVERIFY(QFile::setPermissions(m_dir->path(), kReadOnly | kEnterable));

    const OtherUser::Run run = run_as_other_user({"edit", db(), "a1", "Geändert"});
    QVERIFY2(run.finished && run.exit_code == 1, qPrintable(run.summary()));
    QVERIFY2(QString::fromUtf8(run.out).contains(journal::path_for(db()) + ": Das Journal kann nicht angelegt werden ("),
             qPrintable(run.summary()));
    QCOMPARE(read_bytes(db()), register_files::three_rows());
    QVERIFY(!journal::exists(db()));
#else
    QSKIP("needs POSIX rights");
#endif
}

// A complete journal that the user may not remove (left by another user, in
// a folder where this one may not remove files): the old content is put
// back, and every exclusive operation then stops with a text that names the
// journal and says what to do, rather than put it back again later over
// newer content.
void TestCrashSafetyLimits::journal_that_cannot_be_removed()
{
#ifdef Q_OS_UNIX
    write_bytes(db(), (register_files::kHeader + register_files::kAnna).chopped(9));  // a rewrite cut off
    journal::write(db(), register_files::three_rows());
    const QByteArray kept = read_bytes(journal::path_for(db()));
    QVERIFY(QFile::setPermissions(db(), kReadOnly | kWritable));
    QVERIFY(QFile::setPermissions(journal::path_for(db()), kReadOnly));
    QVERIFY(QFile::setPermissions(m_dir->path(), kReadOnly | kEnterable));

    for (int attempt = 0; attempt < 2; ++attempt) {
        const OtherUser::Run run = run_as_other_user({"edit", db(), "a1", "Geändert"});
        QVERIFY2(run.finished && run.exit_code == 1, qPrintable(run.summary()));
        // The reason between the two is the system's, in the system's language.
        const QString journal_path = QFileInfo(journal::path_for(db())).absoluteFilePath();
        const QString out = QString::fromUtf8(run.out);
        QVERIFY2(out.startsWith(QString("error: %1: Das Journal kann nicht entfernt werden (").arg(journal_path)),
                 qPrintable(run.summary()));
        QVERIFY2(out.trimmed().endsWith(QString("). Bitte lassen Sie von der Person, die das Netzlaufwerk verwaltet, "
                                                "die Datei %1 prüfen und danach das Journal %2 entfernen.")
                                                .arg(QFileInfo(db()).absoluteFilePath(), journal_path)),
                 qPrintable(run.summary()));
        QCOMPARE(read_bytes(db()), register_files::three_rows());  // put back, not changed
        QCOMPARE(read_bytes(journal::path_for(db())), kept);
    }
#else
    QSKIP("needs POSIX rights");
#endif
}

QTEST_GUILESS_MAIN(TestCrashSafetyLimits)
#include "test_crash_safety_limits.moc"
