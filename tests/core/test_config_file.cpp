/*
 * Checks the INI reader and writer on whole texts: defaults, rewriting, refusal of bad input,
 * lookup, insertion and boolean words. The cases on files create a ScratchDir first, let
 * app_config work on config.ini, and compare the bytes found there. The others use IniFile and
 * parse_bool in memory. Qt Test runs a slot once for each row filled in by the slot of the same
 * name with _data at its end.
 */
#include "core/app_config.h"
#include "core/config_file.h"
#include "support/scratch_dir.h"

#include <QTest>

class TestConfigFile : public QObject {
    Q_OBJECT

private slots:
    void defaults_are_written_byte_for_byte();
    void existing_file_is_never_completed();
    void rewrite_data();
    void rewrite();
    void unreadable_data();
    void unreadable();
    void lookup_ignores_key_case_not_section_case();
    void added_sections_and_keys_go_last();
    void booleans_data();
    void booleans();
};

void TestConfigFile::defaults_are_written_byte_for_byte()
{
    // app_config is given no path, so the scratch directory must exist before the call for
    // config.ini to land in it.
    ScratchDir dir;
    app_config::write_defaults_if_missing();
    // Every section ends in a blank line, the last one too, and an empty value keeps the blank
    // after its equals sign. Apart from the address, the values are spelled out here, so a changed
    // default has to be changed in this text as well.
    const QByteArray expected = "[API]\n"
                                "url = " + app_config::kDefaultApiUrl.toUtf8() + "\n"
                                "\n"
                                "[PROXY]\n"
                                "http = \n"
                                "https = \n"
                                "\n"
                                "[DATABASE]\n"
                                "path_database = G:/datenbank.csv\n"
                                "path_qrcodes = G:/qrcodes.csv\n"
                                "\n"
                                "[WINDOW]\n"
                                "width = 1920\n"
                                "height = 1080\n"
                                "size_set = True\n"
                                "\n"
                                "[USER]\n"
                                "remember = False\n"
                                "username = \n"
                                "firstname = \n"
                                "lastname = \n"
                                "telephone = \n"
                                "\n";
    QCOMPARE(read_bytes(dir.file("config.ini")), expected);
}

void TestConfigFile::existing_file_is_never_completed()
{
    ScratchDir dir;
    // Four of the five default sections are missing and must stay missing: a file that exists is
    // left as it is, whatever it lacks.
    const QByteArray partial = "[API]\nurl = http://x\n\n";
    write_bytes(dir.file("config.ini"), partial);
    app_config::write_defaults_if_missing();
    QCOMPARE(read_bytes(dir.file("config.ini")), partial);
}

void TestConfigFile::rewrite_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");

    // Nothing is sorted: USER stays before API and b before a. The blank line between the sections
    // is added by the writer.
    QTest::newRow("order kept") << QByteArray("[USER]\nb = 2\na = 1\n[API]\nurl = u\n")
                                << QByteArray("[USER]\nb = 2\na = 1\n\n[API]\nurl = u\n\n");
    QTest::newRow("capital keys written lower") << QByteArray("[API]\nURL = http://h\n")
                                                << QByteArray("[API]\nurl = http://h\n\n");
    QTest::newRow("comments and blank lines dropped")
        << QByteArray("# top\n[API]\n; note\n\n\nurl = u\n  # indented comment\n")
        << QByteArray("[API]\nurl = u\n\n");
    // Both separators come out as an equals sign with a blank on each side, and blanks around the
    // value are dropped.
    QTest::newRow("colon and tight equals") << QByteArray("[A]\nx: 1\ny=2\nz =  3 \n")
                                            << QByteArray("[A]\nx = 1\ny = 2\nz = 3\n\n");
    // Percent signs are neither expanded nor unescaped, so "100%%" keeps both of them.
    QTest::newRow("percent is plain") << QByteArray("[PROXY]\nhttp = http://u:p%40ss@h:8080\nhttps = 100%%\n")
                                      << QByteArray("[PROXY]\nhttp = http://u:p%40ss@h:8080\nhttps = 100%%\n\n");
    QTest::newRow("empty value") << QByteArray("[USER]\nusername =\n")
                                 << QByteArray("[USER]\nusername = \n\n");
    // An indented line belongs to the value above it. Its two blanks become one tab on writing, so
    // the text reads back as a continuation again.
    QTest::newRow("continuation line") << QByteArray("[A]\nx = one\n  two\ny = 3\n")
                                       << QByteArray("[A]\nx = one\n\ttwo\ny = 3\n\n");
    // Only the first separator splits the line; the later colons and the second equals sign belong
    // to the value.
    QTest::newRow("value keeps later separators") << QByteArray("[A]\nurl = http://h:8080/a=b\n")
                                                  << QByteArray("[A]\nurl = http://h:8080/a=b\n\n");
    QTest::newRow("CR LF read") << QByteArray("[A]\r\nx = 1\r\n\r\n")
                                << QByteArray("[A]\nx = 1\n\n");
    QTest::newRow("empty section") << QByteArray("[A]\n[B]\nx = 1\n")
                                   << QByteArray("[A]\n\n[B]\nx = 1\n\n");
    // The l after \xbc is no hexadecimal digit, so the escape ends there and the bytes stay as
    // meant.
    QTest::newRow("umlauts") << QByteArray("[USER]\nlastname = M\xc3\xbcller\n")
                             << QByteArray("[USER]\nlastname = M\xc3\xbcller\n\n");
}

void TestConfigFile::rewrite()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    ScratchDir dir;
    write_bytes(dir.file("config.ini"), input);
    // One pass through reader and writer; the input is replaced in the same file.
    app_config::write(app_config::read());
    QCOMPARE(read_bytes(dir.file("config.ini")), output);
}

void TestConfigFile::unreadable_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("line outside a section") << "url = x\n[API]\n";
    QTest::newRow("stray line") << "[API]\njust words\n";
    // A repeated section is refused even though its keys differ; the two are not merged.
    QTest::newRow("section twice") << "[API]\nurl = a\n[API]\nx = b\n";
    // Keys are compared without regard to case, so url and URL count as the same key.
    QTest::newRow("key twice") << "[API]\nurl = a\nURL = b\n";
    QTest::newRow("key without name") << "[API]\n= a\n";
    QTest::newRow("unclosed section") << "[API\nurl = a\n";
}

void TestConfigFile::unreadable()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(ConfigError, IniFile::parse(text));
}

void TestConfigFile::lookup_ignores_key_case_not_section_case()
{
    const IniFile ini = IniFile::parse("[API]\nUrL = http://h\n");
    // The fallback "-" makes a missing key fail the comparison instead of ending the test on an
    // empty optional.
    QCOMPARE(ini.value("API", "url").value_or("-"), QString("http://h"));
    QCOMPARE(ini.value("API", "URL").value_or("-"), QString("http://h"));
    QVERIFY(!ini.value("api", "url"));
    // value() answers a missing entry with an empty optional, while required() throws, both for an
    // absent section and for an absent key in a present one.
    QVERIFY_THROWS_EXCEPTION(ConfigError, ini.required("PROXY", "http"));
    QVERIFY_THROWS_EXCEPTION(ConfigError, ini.required("API", "other"));
}

void TestConfigFile::added_sections_and_keys_go_last()
{
    IniFile ini = IniFile::parse("[API]\nurl = a\n[DATABASE]\npath_qrcodes = q\n");
    ini.set("USER", "firstname", "Anna");
    // A new key goes behind url within its section and is written in lower case. The next call
    // finds url under the name URL and replaces its value in place, so a becomes b without a
    // second entry.
    ini.set("API", "Extra", "e");
    ini.set("API", "URL", "b");
    QCOMPARE(ini.serialize(), QString("[API]\nurl = b\nextra = e\n\n[DATABASE]\npath_qrcodes = q\n\n"
                                      "[USER]\nfirstname = Anna\n\n"));
}

void TestConfigFile::booleans_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("expected");  // 1 true, 0 false, -1 error
    for (const char *w : {"1", "yes", "true", "on", "True", "YES", "On"})
        QTest::newRow(w) << QString(w) << 1;
    for (const char *w : {"0", "no", "false", "off", "False", "NO", "Off"})
        QTest::newRow(w) << QString(w) << 0;
    // The whole word has to match: "y" and "truee" are refused although they resemble accepted
    // words. The empty word gets a row name of its own, as it would otherwise leave the row
    // nameless.
    for (const char *w : {"maybe", "", "2", "y", "truee"})
        QTest::newRow(w[0] ? w : "empty") << QString(w) << -1;
}

void TestConfigFile::booleans()
{
    QFETCH(QString, word);
    QFETCH(int, expected);
    if (expected < 0)
        QVERIFY_THROWS_EXCEPTION(ConfigError, parse_bool(word));
    else
        QCOMPARE(parse_bool(word), expected == 1);
}

QTEST_GUILESS_MAIN(TestConfigFile)
#include "test_config_file.moc"
