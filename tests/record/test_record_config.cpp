// The record module's reader of config.ini on real files.

#include "core/app_config.h"
#include "core/config_file.h"
#include "record/record_config.h"
#include "support/scratch_dir.h"

#include <QtTest>

namespace {

// Runs record_config::read_config against a config.ini in a scratch folder and compares the values
// or the error text it gives. The reader takes no path, so each test creates its ScratchDir first
// and then writes the file there, or leaves it out to get the defaults. Each test also reads the
// file's bytes afterwards: a missing file is created, an existing one must stay as it was. The
// base text stops before [USER], so cases can append that section or do without it.
const QByteArray kBase = "[API]\nurl = http://127.0.0.1:9\n\n[PROXY]\nhttp = http://p:1\nhttps = \n\n"
                         "[DATABASE]\npath_database = db.csv\npath_qrcodes = qr.csv\n\n";

}  // namespace

class TestRecordConfig : public QObject {
    Q_OBJECT

private slots:
    void without_a_file_the_defaults_are_written();
    void values_data();
    void values();
    void missing_parts_fail_data();
    void missing_parts_fail();
};

void TestRecordConfig::without_a_file_the_defaults_are_written()
{
    ScratchDir dir;
    const record_config::RecordConfig config = record_config::read_config();
    // The file has to match the serialized defaults byte for byte; the values below must then
    // agree with them.
    QCOMPARE(read_bytes(dir.file("config.ini")), app_config::defaults().serialize().toUtf8());
    QCOMPARE(config.url, app_config::kDefaultApiUrl);
    QCOMPARE(config.proxies, (app_config::ProxyMap{QString(), QString()}));
    QCOMPARE(config.path_database, QString("G:/datenbank.csv"));
    QCOMPARE(config.path_qrcodes, QString("G:/qrcodes.csv"));
    QCOMPARE(config.firstname, QString());
    QCOMPARE(config.lastname, QString());
    QCOMPARE(config.telephone, QString());
}

void TestRecordConfig::values_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QStringList>("names");  // firstname, lastname, telephone

    QTest::newRow("all three") << QByteArray("[USER]\nfirstname = Anna\nlastname = Grün\ntelephone = 030 1\n")
                               << QStringList{"Anna", "Grün", "030 1"};
    QTest::newRow("no telephone") << QByteArray("[USER]\nfirstname = Anna\nlastname = Grün\n")
                                  << QStringList{"Anna", "Grün", ""};
    // The section is there but holds none of the three keys, which gives empty strings. A missing
    // section is an error, as the "no USER section" case shows.
    QTest::newRow("empty section") << QByteArray("[USER]\nremember = False\n") << QStringList{"", "", ""};
}

void TestRecordConfig::values()
{
    QFETCH(QByteArray, user);
    QFETCH(QStringList, names);

    ScratchDir dir;
    write_bytes(dir.file("config.ini"), kBase + user);
    const record_config::RecordConfig config = record_config::read_config();
    QCOMPARE(config.url, QString("http://127.0.0.1:9"));
    QCOMPARE(config.proxies, (app_config::ProxyMap{"http://p:1", ""}));
    QCOMPARE(config.path_database, QString("db.csv"));
    QCOMPARE(config.path_qrcodes, QString("qr.csv"));
    // The extra parentheses keep the commas inside the braces from being taken as separators
    // between macro arguments.
    QCOMPARE((QStringList{config.firstname, config.lastname, config.telephone}), names);
    QCOMPARE(read_bytes(dir.file("config.ini")), kBase + user);  // never changed
}

void TestRecordConfig::missing_parts_fail_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("error");

    QTest::newRow("no USER section") << kBase << "Abschnitt [USER] fehlt in config.ini";
    // One key is missing while its section exists, so the message names both the key and the
    // section.
    QTest::newRow("no path_qrcodes")
            << QByteArray("[API]\nurl = x\n\n[PROXY]\nhttp = \nhttps = \n\n[DATABASE]\npath_database = d\n\n"
                          "[USER]\n")
            << "Schlüssel path_qrcodes fehlt im Abschnitt [DATABASE] von config.ini";
    QTest::newRow("no PROXY section")
            << QByteArray("[API]\nurl = x\n\n[DATABASE]\npath_database = d\npath_qrcodes = q\n\n[USER]\n")
            << "Abschnitt [PROXY] fehlt in config.ini";
}

void TestRecordConfig::missing_parts_fail()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, error);

    ScratchDir dir;
    write_bytes(dir.file("config.ini"), config);
    try {
        record_config::read_config();
        // QFAIL leaves the test function at once, so a read that wrongly succeeds never reaches
        // the byte check below.
        QFAIL("no error");
    } catch (const ConfigError &e) {
        QCOMPARE(e.text(), error);
    }
    // A file with gaps is not filled up with defaults; those are written when there is no file at
    // all.
    QCOMPARE(read_bytes(dir.file("config.ini")), config);
}

QTEST_GUILESS_MAIN(TestRecordConfig)
#include "test_record_config.moc"
