// The one UTF-8 check every reader and writer of a data file passes through
// (LockedFile), and the byte-order mark that a rewrite keeps: the check over
// a text in pieces against the whole-text check, a file not in UTF-8 that
// neither an append nor a rewrite touches, blocks of a large file, and the
// mark written back by a rewrite, never added.

#include "core/locked_file.h"
#include "core/utf8.h"
#include "support/log_watch.h"
#include "support/scratch_dir.h"

#include <QtTest>

using namespace std::chrono_literals;
using Access = LockedFile::Access;

namespace {

// "Müller" as a spreadsheet program in a German setting saves it (Windows-1252).
const QByteArray kWindows1252 = "UUID;Name\r\na1;M\xfcller\r\n";
const QByteArray kUtf8 = "UUID;Name\r\na1;M\xc3\xbcller\r\n";
const QByteArray kMark = "\xef\xbb\xbf";

}  // namespace

class TestUtf8Files : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        LogWatch::instance();
        LockedFile::set_lock_wait(200ms);
    }
    void init() { m_dir = std::make_unique<ScratchDir>(); }
    void cleanup() { m_dir.reset(); }

    void check_in_pieces_agrees_with_the_whole_data();
    void check_in_pieces_agrees_with_the_whole();
    void not_utf8_is_neither_read_nor_written_data();
    void not_utf8_is_neither_read_nor_written();
    void append_checks_a_large_file_block_by_block_data();
    void append_checks_a_large_file_block_by_block();
    void rewrite_keeps_the_mark_where_it_was_data();
    void rewrite_keeps_the_mark_where_it_was();
    void only_a_mark_holds_no_text();

private:
    QString path() const { return m_dir->file("data.csv"); }
    std::unique_ptr<ScratchDir> m_dir;
};

void TestUtf8Files::check_in_pieces_agrees_with_the_whole_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("ASCII") << QByteArray("UUID;Name\r\n");
    QTest::newRow("two-byte") << QByteArray("M\xc3\xbcller");
    QTest::newRow("three-byte") << QByteArray("\xe2\x82\xac 5");
    QTest::newRow("four-byte") << QByteArray("x\xf0\x9f\x98\x80y");
    QTest::newRow("mark") << kMark + "UUID";
    QTest::newRow("Windows-1252") << kWindows1252;
    QTest::newRow("cut at the end") << QByteArray("ab\xe2\x82");
    QTest::newRow("lead without continuation") << QByteArray("a\xc3z");
    QTest::newRow("lone continuation") << QByteArray("a\x80z");
    QTest::newRow("overlong") << QByteArray("\xc0\xaf");
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80");
    QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80");
    QTest::newRow("lead F5") << QByteArray("\xf5\x80\x80\x80");
}

void TestUtf8Files::check_in_pieces_agrees_with_the_whole()
{
    QFETCH(QByteArray, bytes);
    const bool whole = is_utf8(bytes);
    // Every way to cut it in two and in three pieces.
    for (qsizetype a = 0; a <= bytes.size(); ++a) {
        for (qsizetype b = a; b <= bytes.size(); ++b) {
            Utf8Check check;
            check.add(QByteArrayView(bytes).first(a));
            check.add(QByteArrayView(bytes).sliced(a, b - a));
            check.add(QByteArrayView(bytes).sliced(b));
            QVERIFY2(check.finish() == whole, qPrintable(QString("cut at %1 and %2").arg(a).arg(b)));
        }
    }
}

void TestUtf8Files::not_utf8_is_neither_read_nor_written_data()
{
    QTest::addColumn<QString>("operation");

    QTest::newRow("read") << "read";
    QTest::newRow("read under a shared lock") << "shared";
    QTest::newRow("append") << "append";
    QTest::newRow("replace without a read") << "replace";
}

void TestUtf8Files::not_utf8_is_neither_read_nor_written()
{
    QFETCH(QString, operation);
    write_bytes(path(), kWindows1252);
    try {
        LockedFile file = LockedFile::open(path(), operation == "shared" ? Access::ReadShared
                                                   : operation == "read" ? Access::Read
                                                                         : Access::Write);
        if (operation == "append")
            file.append("b2;Bernd\r\n");
        else if (operation == "replace")
            file.replace(kWindows1252, kUtf8);
        else
            file.read_all();
        QFAIL("no failure");
    } catch (const NotUtf8Error &e) {
        QCOMPARE(e.text(), path() + ": Die Datei ist nicht im Format UTF-8 gespeichert. Bitte in der "
                                    "Tabellenkalkulation als „CSV UTF-8“ speichern.");
    }
    QCOMPARE(read_bytes(path()), kWindows1252);
    QVERIFY(!QFile::exists(path() + ".journal"));
}

void TestUtf8Files::append_checks_a_large_file_block_by_block_data()
{
    QTest::addColumn<QByteArray>("tail");  // after 1 MiB less one byte of ASCII
    QTest::addColumn<bool>("appended");

    // "ü" across the first block's end, then in the second block.
    QTest::newRow("a sequence split by the block end") << QByteArray("\xc3\xbc\r\n") << true;
    QTest::newRow("a four-byte one split by it") << QByteArray("\xf0\x9f\x98\x80\r\n") << true;
    QTest::newRow("Windows-1252 in the second block") << QByteArray("ab\xfc\r\n") << false;
    QTest::newRow("cut off at the very end") << QByteArray("ab\xc3") << false;
}

void TestUtf8Files::append_checks_a_large_file_block_by_block()
{
    QFETCH(QByteArray, tail);
    QFETCH(bool, appended);
    const QByteArray before = QByteArray((1 << 20) - 1, 'x') + tail;
    write_bytes(path(), before);
    bool thrown = false;
    try {
        LockedFile file = LockedFile::open(path(), Access::Write);
        file.append("z\r\n");
    } catch (const NotUtf8Error &) {
        thrown = true;
    }
    QCOMPARE(thrown, !appended);
    QCOMPARE(read_bytes(path()), appended ? before + "z\r\n" : before);
}

void TestUtf8Files::rewrite_keeps_the_mark_where_it_was_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("replacement");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("marked file, text without the mark") << kMark + kUtf8 << kUtf8 + "b2;B\r\n"
                                                       << kMark + kUtf8 + "b2;B\r\n";
    QTest::newRow("marked file, text with it (the widening)") << kMark + kUtf8 << kMark + kUtf8 + "b2;B\r\n"
                                                              << kMark + kUtf8 + "b2;B\r\n";
    QTest::newRow("no mark: none is added") << kUtf8 << kUtf8 + "b2;B\r\n" << kUtf8 + "b2;B\r\n";
    QTest::newRow("marked file emptied keeps only the mark") << kMark + kUtf8 << QByteArray() << kMark;
}

void TestUtf8Files::rewrite_keeps_the_mark_where_it_was()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, replacement);
    QFETCH(QByteArray, after);
    write_bytes(path(), before);
    {
        LockedFile file = LockedFile::open(path(), Access::Write);
        file.replace(file.read_all(), replacement);
    }
    QCOMPARE(read_bytes(path()), after);
    {
        // An append after a marked file leaves the mark where it is.
        LockedFile file = LockedFile::open(path(), Access::Write);
        file.append("c3;C\r\n");
    }
    QCOMPARE(read_bytes(path()), after + "c3;C\r\n");
}

void TestUtf8Files::only_a_mark_holds_no_text()
{
    for (const QByteArray &bytes : {QByteArray(), kMark}) {
        write_bytes(path(), bytes);
        LockedFile file = LockedFile::open(path(), Access::Write);
        QVERIFY(file.holds_no_text());
        QVERIFY(holds_no_text(bytes));
    }
    for (const QByteArray &bytes : {QByteArray("abc"), kMark + "\r\n", QByteArray("\xef\xbb")}) {
        write_bytes(path(), bytes);
        LockedFile file = LockedFile::open(path(), Access::Write);
        QVERIFY(!file.holds_no_text());
        QVERIFY(!holds_no_text(bytes));
    }
}

QTEST_GUILESS_MAIN(TestUtf8Files)
#include "test_utf8_files.moc"
