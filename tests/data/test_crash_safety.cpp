// The data files under faults, with real processes: a writer killed at any
// moment of its rewrite (and right after it emptied the file), a file size
// limit below the new size as on a full disk, a user who may read the
// shared files but not write them, and one who may write a file but not its
// folder. Whatever happens, the file holds its old content or its new one,
// never less.

#include "core/journal.h"
#include "core/locked_file.h"
#include "data/database_file.h"
#include "data/qr_code_file.h"
#include "support/file_size_limit.h"
#include "support/kill_after_truncate.h"
#include "support/other_user.h"
#include "support/register_files.h"
#include "support/scratch_dir.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QString kUuid = "3f2b8c1e-5a4d-4e7b-9c2a-1d6e8f0a2b34";
const QByteArray kQrHeader = "UUID;Besitzer;Ausgestellt;UseDate;Status\r\n";

// A register of about `rows` residents with the one resident kUuid, whose
// first name is `name`, in the middle.
QByteArray register_with(const QString &name, int rows)
{
    QByteArray bytes = register_files::kHeader;
    for (int i = 0; i < rows; ++i) {
        if (i == rows / 2)
            bytes += kUuid.toUtf8() + ";Frau;" + name.toUtf8() + ";Meier;Lindenweg;12;Quorndel;04711\r\n";
        bytes += "r" + QByteArray::number(i) + ";Herr;Bernd;M\xc3\xbcller;\"Am Bach; hinten\";" + QByteArray::number(i)
                 + ";Quorndel;04711\r\n";
    }
    return bytes;
}

// An old five-column QR code file, and the same widened.
QByteArray old_qr_codes(int rows)
{
    QByteArray bytes = kQrHeader;
    for (int i = 0; i < rows; ++i)
        bytes += "c" + QByteArray::number(i) + ";" + kUuid.toUtf8() + ";2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;g\xc3\xbcltig\n";
    return bytes;
}

QString tool() { return QStringLiteral(TEST_BIN_DIR "/data_file_tool"); }

}  // namespace

class TestCrashSafety : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { LockedFile::set_lock_wait(5000ms); }
    void init() { m_dir = std::make_unique<ScratchDir>(); }
    void cleanup()
    {
        // A test that takes rights away gives them back, so that the folder can go.
        QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_dir.reset();
    }

    void killed_during_rewrites_data();
    void killed_during_rewrites();
    void killed_during_the_widening();
    void killed_right_after_the_file_was_emptied_data();
    void killed_right_after_the_file_was_emptied();
    void size_limit_below_the_new_size_data();
    void size_limit_below_the_new_size();
    void read_rights_suffice_to_read();
    void save_needs_the_right_to_create_in_the_folder();
    void journal_that_cannot_be_removed();

private:
    // The data file tool as a workstation whose user may not write what the
    // test's may (support/other_user.h), in the scratch folder.
    OtherUser::Run run_as_other_user(const QStringList &arguments);

    static constexpr QFileDevice::Permissions kReadOnly{QFileDevice::ReadOwner | QFileDevice::ReadGroup
                                                        | QFileDevice::ReadOther};
    static constexpr QFileDevice::Permissions kWritable{QFileDevice::WriteOwner | QFileDevice::WriteGroup
                                                        | QFileDevice::WriteOther};
    static constexpr QFileDevice::Permissions kEnterable{QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                                         | QFileDevice::ExeOther};

    QString db() const { return m_dir->file("datenbank.csv"); }
    QString qr() const { return m_dir->file("qrcodes.csv"); }
    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<OtherUser> m_other;  // made once, when first needed
};

void TestCrashSafety::killed_during_rewrites_data()
{
    QTest::addColumn<QString>("loop");
    QTest::newRow("list rewrite after an edit") << "edit-loop";
    QTest::newRow("details save") << "details-loop";
}

// A writer rewriting a 2 MB register without pause, killed at random moments
// of one turn: the next operation finds the one content or the other, to the
// byte. How long a turn takes depends on the machine's load, so it is measured
// for every writer, and the kills go on until some fell into a rewrite.
void TestCrashSafety::killed_during_rewrites()
{
    QFETCH(QString, loop);
    const QByteArray a = register_with("A", 20000), b = register_with("Bernadette", 20000);
    write_bytes(db(), a);

    int torn_seen = 0;  // kills that left a rewrite cut off
    int kills = 0;
    constexpr int kEnoughTorn = 5, kLeastKills = 30, kMostKills = 300;
    for (; kills < kLeastKills || (torn_seen < kEnoughTorn && kills < kMostKills); ++kills) {
        QProcess writer;
        writer.start(tool(), {loop, db(), kUuid});
        QVERIFY(writer.waitForReadyRead(20000));
        QCOMPARE(writer.readLine().trimmed(), QByteArray("ready"));
        QElapsedTimer turn;
        turn.start();
        QVERIFY(writer.canReadLine() || writer.waitForReadyRead(20000));
        QCOMPARE(writer.readLine().trimmed(), QByteArray("turn"));
        const qint64 turn_us = std::max<qint64>(turn.nsecsElapsed() / 1000, 1000);
        QThread::usleep(QRandomGenerator::global()->bounded(quint32(turn_us)));
        writer.kill();
        QVERIFY(writer.waitForFinished(20000));

        const QByteArray after_kill = read_bytes(db());
        if (journal::exists(db()) || (after_kill != a && after_kill != b))
            ++torn_seen;
        try {
            database_file::load(db());  // the next operation
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        const QByteArray now = read_bytes(db());
        QVERIFY2(now == a || now == b, qPrintable(QStringLiteral("kill %1: %2 bytes").arg(kills).arg(now.size())));
        QVERIFY(!journal::exists(db()));
    }
    qInfo("%d of %d kills cut a rewrite off", torn_seen, kills);
    QVERIFY2(torn_seen > 0, "no kill fell into a rewrite; the test proves nothing");
}

// The widening at start, killed at random moments of its one run.
void TestCrashSafety::killed_during_the_widening()
{
    const QByteArray old = old_qr_codes(60000);
    const QByteArray widened = qr_code_file::widen(old);

    // How long a whole run takes, start-up included.
    write_bytes(qr(), old);
    QElapsedTimer timer;
    timer.start();
    QProcess first;
    first.start(tool(), {"widen", qr()});
    QVERIFY(first.waitForFinished(20000));
    const qint64 run_ms = std::max<qint64>(timer.elapsed(), 5);
    QCOMPARE(first.readAllStandardOutput().trimmed(), QByteArray("ok"));
    QCOMPARE(read_bytes(qr()), widened);

    int torn_seen = 0;
    constexpr int kKills = 30;
    for (int i = 0; i < kKills; ++i) {
        write_bytes(qr(), old);
        QProcess widening;
        widening.start(tool(), {"widen", qr()});
        QVERIFY(widening.waitForStarted(20000));
        QThread::usleep(QRandomGenerator::global()->bounded(quint32(run_ms * 1000)));
        widening.kill();
        QVERIFY(widening.waitForFinished(20000));

        const QByteArray after_kill = read_bytes(qr());
        if (journal::exists(qr()) || (after_kill != old && after_kill != widened))
            ++torn_seen;
        try {
            qr_code_file::read(qr());  // the next operation
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        const QByteArray now = read_bytes(qr());
        QVERIFY2(now == old || now == widened, qPrintable(QStringLiteral("kill %1: %2 bytes").arg(i).arg(now.size())));
        QVERIFY(!journal::exists(qr()));
    }
    qInfo("%d of %d kills cut the widening off", torn_seen, kKills);
}

void TestCrashSafety::killed_right_after_the_file_was_emptied_data()
{
    QTest::addColumn<QStringList>("arguments");  // %1: the file
    QTest::addColumn<bool>("on_register");
    QTest::newRow("list rewrite") << QStringList{"edit", "%1", kUuid, "Bernadette"} << true;
    QTest::newRow("details save") << QStringList{"details", "%1", kUuid, "Bernadette"} << true;
    QTest::newRow("widening") << QStringList{"widen", "%1"} << false;
    QTest::newRow("picker save") << QStringList{"picker", "%1", "c7", "Bernadette"} << false;
    QTest::newRow("status rewrite") << QStringList{"status", "%1", "c7"} << false;
}

void TestCrashSafety::killed_right_after_the_file_was_emptied()
{
#ifdef Q_OS_LINUX
    QFETCH(QStringList, arguments);
    QFETCH(bool, on_register);
    const QString path = on_register ? db() : qr();
    const QByteArray old = on_register ? register_with("A", 200)
                           : arguments[0] == "widen" ? old_qr_codes(200)
                                                     : qr_code_file::widen(old_qr_codes(200));
    write_bytes(path, old);
    arguments.replaceInStrings("%1", path);

    QVERIFY(kill_after_truncate(tool(), arguments));
    QCOMPARE(read_bytes(path), QByteArray());  // killed with the file empty
    QVERIFY(journal::exists(path));

    if (on_register) {
        // A reader under a shared lock reads what the journal keeps.
        QCOMPARE(database_file::value_of(database_file::find_record(path, kUuid), "Vorname").toString(), QString("A"));
        database_file::load(path);
    } else {
        QCOMPARE(qr_code_file::rows_after_header(path).row_count(), 200);
        qr_code_file::read(path);
    }
    QCOMPARE(read_bytes(path), old);
    QVERIFY(!journal::exists(path));
#else
    QSKIP("needs ptrace");
#endif
}

void TestCrashSafety::size_limit_below_the_new_size_data()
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
void TestCrashSafety::size_limit_below_the_new_size()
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
void TestCrashSafety::read_rights_suffice_to_read()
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
void TestCrashSafety::save_needs_the_right_to_create_in_the_folder()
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
void TestCrashSafety::journal_that_cannot_be_removed()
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

OtherUser::Run TestCrashSafety::run_as_other_user(const QStringList &arguments)
{
    if (!m_other)
        m_other = std::make_unique<OtherUser>(tool());
    if (const QString problem = OtherUser::reachable(m_dir->path()); !problem.isEmpty()) {
        OtherUser::Run refused;
        refused.trouble = problem;
        return refused;
    }
    return m_other->run(arguments, m_dir->path());
}

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "test_crash_safety.moc"
