// One operation's hold on a data file, on real files: the journaled
// rewrite, putting back what a cut-off rewrite left, reading under a shared
// lock while a journal waits, appends, and readers without write rights.

#include "core/journal.h"
#include "core/locked_file.h"
#include "support/lock_holder_process.h"
#include "support/log_watch.h"
#include "support/scratch_dir.h"

#include <QtTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace std::chrono_literals;
using Access = LockedFile::Access;

// Lets Access be a column of the test tables; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(LockedFile::Access)

namespace {

const QByteArray kOld = "UUID;Name\r\na1;Anna\r\nb2;Bernd\r\n";
const QByteArray kNew = "UUID;Name\r\na1;Anna-Lena\r\nb2;Bernd\r\n";

// The LockedFile is gone when this returns, so callers look at the file and its journal with no
// hold of their own.
QByteArray read_through(const QString &path, Access access)
{
    LockedFile file = LockedFile::open(path, access);
    return file.read_all();
}

// What a rewrite cut off right after emptying the file leaves behind.
void leave_cut_off_rewrite(const QString &path, const QByteArray &old)
{
    // The journal comes first: once the file is emptied, it is the only copy of the old content.
    journal::write(path, old);
    write_bytes(path, QByteArray());
}

}  // namespace

class TestLockedFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        LogWatch::instance();
        // Set through a static function, so it holds for all tests here. It keeps the rows with a
        // file locked elsewhere short.
        LockedFile::set_lock_wait(200ms);
    }
    void init()
    {
        m_dir = std::make_unique<ScratchDir>();
        // The tests compare whole lists of records, so those of earlier tests must not count.
        LogWatch::instance().mark();
    }
    void cleanup() { m_dir.reset(); }

    void replace_leaves_no_journal();
    void cut_off_rewrite_is_put_back_by_the_next_exclusive_holder_data();
    void cut_off_rewrite_is_put_back_by_the_next_exclusive_holder();
    void shared_reader_reads_what_the_journal_keeps();
    void incomplete_journal_is_discarded_data();
    void incomplete_journal_is_discarded();
    void append_after_a_cut_off_rewrite();
    void open_failures_data();
    void open_failures();
    void reader_without_write_rights_shares();

private:
    // Names the file without creating it; the rows for a missing file rely on that.
    QString path() const { return m_dir->file("daten.csv"); }
    std::unique_ptr<ScratchDir> m_dir;
};

void TestLockedFile::replace_leaves_no_journal()
{
    write_bytes(path(), kOld);
    LockedFile file = LockedFile::open(path(), Access::Write);
    QVERIFY(file.exclusive());
    const QByteArray current = file.read_all();
    QCOMPARE(current, kOld);
    file.replace(current, kNew);
    // Checked while the file is still open: replace() itself has to remove the journal, not
    // close().
    QVERIFY(!journal::exists(path()));
    file.close();
    QCOMPARE(read_bytes(path()), kNew);
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

void TestLockedFile::cut_off_rewrite_is_put_back_by_the_next_exclusive_holder_data()
{
    QTest::addColumn<Access>("access");
    QTest::newRow("a reader with write rights") << Access::Read;
    QTest::newRow("a writer") << Access::Write;
}

void TestLockedFile::cut_off_rewrite_is_put_back_by_the_next_exclusive_holder()
{
    QFETCH(Access, access);
    // These are the first 10 of 35 bytes, "UUID;Name\r", so the cut falls inside the header's line
    // end. The journal holds all 30 bytes of kOld, and those must come back.
    write_bytes(path(), kNew.left(10));  // cut off midway
    journal::write(path(), kOld);

    QCOMPARE(read_through(path(), access), kOld);
    QCOMPARE(read_bytes(path()), kOld);
    // A journal left behind could put old content over later changes at the next open.
    QVERIFY(!journal::exists(path()));
    const QStringList log = LogWatch::instance().records();
    QCOMPARE(log.size(), 1);
    QVERIFY2(log[0].startsWith("ERROR - " + path() + ": Eine Änderung war unvollständig geblieben"), qPrintable(log[0]));
}

void TestLockedFile::shared_reader_reads_what_the_journal_keeps()
{
    write_bytes(path(), kOld);
    leave_cut_off_rewrite(path(), kOld);

    // The file is empty by now, so these bytes can only come from the journal.
    QCOMPARE(read_through(path(), Access::ReadShared), kOld);
    // It may not put the content back: that waits for an exclusive holder.
    QCOMPARE(read_bytes(path()), QByteArray());
    // The journal must outlive the shared reader, as it holds the only copy until the exclusive
    // reader below puts it back.
    QVERIFY(journal::exists(path()));
    QCOMPARE(read_through(path(), Access::Read), kOld);
    QCOMPARE(read_bytes(path()), kOld);
}

void TestLockedFile::incomplete_journal_is_discarded_data()
{
    QTest::addColumn<QByteArray>("journal");

    // Qt Test fills this table before init() runs, so m_dir is null and path() cannot be used. A
    // real journal is therefore made in a folder of its own and then damaged in a different way
    // per row.
    QByteArray whole;
    {
        ScratchDir elsewhere;
        journal::write(elsewhere.file("x"), kOld);
        whole = read_bytes(elsewhere.file("x.journal"));
    }
    QTest::newRow("cut off while it was written") << whole.left(whole.size() - 5);
    QTest::newRow("only its first line") << whole.left(whole.indexOf('\n') + 1);
    QTest::newRow("empty") << QByteArray();
    // Both names have five letters, so the length alone does not give the change away.
    QTest::newRow("content changed") << QByteArray(whole).replace("Bernd", "Berta");
    QTest::newRow("something else") << QByteArray("dashboard-journal 1 x y\n");
}

// A journal cut off while it was written stood beside a file not yet
// touched: the file stays as it is.
void TestLockedFile::incomplete_journal_is_discarded()
{
    QFETCH(QByteArray, journal);
    write_bytes(path(), kNew);
    // Name lookup before :: passes over variables, so journal:: still means the namespace despite
    // the local of that name.
    write_bytes(journal::path_for(path()), journal);

    // The shared reader goes first: the writer discards the journal, and after it there would be
    // none left to ignore.
    QCOMPARE(read_through(path(), Access::ReadShared), kNew);
    QCOMPARE(read_through(path(), Access::Write), kNew);
    QVERIFY(!journal::exists(path()));
    QCOMPARE(read_bytes(path()), kNew);
}

void TestLockedFile::append_after_a_cut_off_rewrite()
{
    leave_cut_off_rewrite(path(), kOld);
    LockedFile file = LockedFile::open(path(), Access::Write);
    // No read_all() came before, so the old content must be back by the time the last byte is
    // asked for. An append to the emptied file would leave the new row alone, without a header.
    QCOMPARE(file.last_byte(), '\n');
    file.append("c3;Carla\r\n");
    file.close();
    QCOMPARE(read_bytes(path()), kOld + "c3;Carla\r\n");
}

void TestLockedFile::open_failures_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<Access>("access");
    QTest::addColumn<QString>("failure");

    QTest::newRow("missing, read") << "missing" << Access::Read << "MissingFileError";
    QTest::newRow("missing, shared") << "missing" << Access::ReadShared << "MissingFileError";
    QTest::newRow("missing, write") << "missing" << Access::Write << "MissingFileError";
    QTest::newRow("folder") << "folder" << Access::Read << "FileError";
    QTest::newRow("locked elsewhere, read") << "locked" << Access::Read << "LockError";
    QTest::newRow("locked elsewhere, shared") << "locked" << Access::ReadShared << "LockError";
    QTest::newRow("locked elsewhere, write") << "locked" << Access::Write << "LockError";
}

void TestLockedFile::open_failures()
{
    QFETCH(QString, what);
    QFETCH(Access, access);
    QFETCH(QString, failure);

    // Declared out here so that the other process keeps its lock until the function ends, past the
    // open() below.
    std::unique_ptr<LockHolderProcess> other;
    if (what == "folder") {
        QVERIFY(QDir(m_dir->path()).mkdir("daten.csv"));
    } else if (what == "locked") {
        write_bytes(path(), kOld);
        other = std::make_unique<LockHolderProcess>(path(), "exclusive");
        QVERIFY(other->locked());
    }
    // Stays empty if open() succeeds, which fails the comparison below. Handlers are tried in
    // order, so the general FileError stands last; in front it would also catch any kind derived
    // from it.
    QString thrown;
    try {
        LockedFile::open(path(), access);
    } catch (const LockError &e) {
        thrown = "LockError";
        QVERIFY(e.text().startsWith(path() + ": "));
    } catch (const MissingFileError &e) {
        thrown = "MissingFileError";
        QCOMPARE(e.text(), path() + ": Die Datei wurde nicht gefunden.");
    } catch (const FileError &e) {
        thrown = "FileError";
        QVERIFY(e.text().startsWith(path() + ": "));
    }
    QCOMPARE(thrown, failure);
    QCOMPARE(QFileInfo::exists(path()), what != "missing");  // nothing is created
}

void TestLockedFile::reader_without_write_rights_shares()
{
#ifdef Q_OS_UNIX
    if (geteuid() == 0)
        QSKIP("root may write anything; the data file tests read as another user");
#endif
    write_bytes(path(), kOld);
    QVERIFY(QFile::setPermissions(path(), QFileDevice::ReadOwner));
    LockedFile file = LockedFile::open(path(), Access::Read);
    // Access::Read is exclusive where the file may be written, and falls back to a shared hold
    // here. Access::Write has no such fallback and must fail.
    QVERIFY(!file.exclusive());
    QCOMPARE(file.read_all(), kOld);
    // The own hold ends first, so the failure below comes from the missing rights and not from a
    // lock.
    file.close();
    try {
        LockedFile::open(path(), Access::Write);
        QFAIL("opened for writing");
    } catch (const FileError &e) {
        QVERIFY2(e.text().startsWith(path() + ": Die Datei kann nicht zum Schreiben geöffnet werden"), e.what());
    }
}

QTEST_GUILESS_MAIN(TestLockedFile)
#include "test_locked_file.moc"
