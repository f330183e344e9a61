/*
 * Opens the settings dialog on a config.ini in a scratch folder, types into it through its
 * properties, and checks the file, the dialog's state and the log after saving, cancelling or
 * failing. Opening reads the file, so each test writes config.ini before open_settings_popup(). A
 * file that cannot be used gives no dialog at all and one log record, whereas a failed save keeps
 * the dialog open.
 */
#include "main/login_app.h"
#include "support/log_watch.h"
#include "support/scratch_dir.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Laid out just as a save writes it, with "key = value" and a blank line after each section, so
// that files can be compared byte for byte.
const QByteArray kConfig = "[API]\nurl = https://old.example\n\n[PROXY]\nhttp = \nhttps = \n\n"
                           "[DATABASE]\npath_database = G:/datenbank.csv\npath_qrcodes = G:/qrcodes.csv\n\n"
                           "[USER]\nremember = True\nusername = anna\n\n";

}  // namespace

class TestSettingsDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { LogWatch::instance(); }
    // Each test then sees only its own log records, which the exact counts below rely on.
    void init() { LogWatch::instance().mark(); }
    void cleanup() { SharedScreenManager::instance()->clear(); }
    void shows_and_saves_the_five_values();
    void cancel_writes_nothing();
    void unreadable_config_gives_no_dialog_data();
    void unreadable_config_gives_no_dialog();
    void failed_save_stays_open_with_the_typed_texts();
};

void TestSettingsDialog::shows_and_saves_the_five_values()
{
    ScratchDir dir;
    write_bytes(dir.file("config.ini"), kConfig);
    LoginApp app;
    app.open_settings_popup();
    SettingsDialog *dialog = app.settings_dialog();
    QVERIFY(dialog && dialog->is_open());
    QCOMPARE(dialog->property("api_url").toString(), QString("https://old.example"));
    QCOMPARE(dialog->property("path_qrcodes").toString(), QString("G:/qrcodes.csv"));

    // What another writer stores meanwhile is not in the snapshot.
    write_bytes(dir.file("config.ini"), kConfig + "[EXTRA]\nx = 1\n");
    // An empty value is accepted and saved as "url = ".
    dialog->setProperty("api_url", "");
    dialog->setProperty("http_proxy", "http://proxy:3128");
    // The blank at the end is deliberate: the typed text has to reach the file untrimmed.
    dialog->setProperty("path_database", "H:/register.csv ");
    dialog->save_settings();

    QVERIFY(!dialog->is_open());
    // The USER section, which the dialog does not edit, is written back unchanged, while the EXTRA
    // section added after the opening is gone.
    QCOMPARE(read_bytes(dir.file("config.ini")),
             QByteArray("[API]\nurl = \n\n[PROXY]\nhttp = http://proxy:3128\nhttps = \n\n"
                        "[DATABASE]\npath_database = H:/register.csv \npath_qrcodes = G:/qrcodes.csv\n\n"
                        "[USER]\nremember = True\nusername = anna\n\n"));
    // A save is followed by a configuration reload, which finds no url.
    QCOMPARE(LogWatch::instance().records(), QStringList());

    app.open_settings_popup();
    // Every opening makes a new dialog, so a pointer kept from an earlier one does not stand for
    // the current one.
    QVERIFY(app.settings_dialog() != dialog);
    QCOMPARE(app.settings_dialog()->property("http_proxy").toString(), QString("http://proxy:3128"));
}

void TestSettingsDialog::cancel_writes_nothing()
{
    ScratchDir dir;
    write_bytes(dir.file("config.ini"), kConfig);
    LoginApp app;
    app.open_settings_popup();
    app.settings_dialog()->setProperty("api_url", "typed");
    app.settings_dialog()->dismiss();
    QVERIFY(!app.settings_dialog()->is_open());
    QCOMPARE(read_bytes(dir.file("config.ini")), kConfig);
    // Reopening reads the file again, so the text typed before the cancel must not come back.
    app.open_settings_popup();
    QCOMPARE(app.settings_dialog()->property("api_url").toString(), QString("https://old.example"));
}

void TestSettingsDialog::unreadable_config_gives_no_dialog_data()
{
    QTest::addColumn<QByteArray>("config");  // null: no file
    QTest::newRow("no config.ini") << QByteArray();
    // The missing key is https in the PROXY section; one absent key is enough to refuse the
    // dialog.
    QTest::newRow("a key missing") << QByteArray("[API]\nurl = x\n[PROXY]\nhttp = \n[DATABASE]\npath_database = a\npath_qrcodes = b\n");
    // A key before the first section header cannot be parsed as INI.
    QTest::newRow("hand-mangled") << QByteArray("url = x\n[API]\n");
}

void TestSettingsDialog::unreadable_config_gives_no_dialog()
{
    QFETCH(QByteArray, config);
    ScratchDir dir;
    if (!config.isNull())
        write_bytes(dir.file("config.ini"), config);
    LoginApp app;
    app.open_settings_popup();
    // The dialog pointer stays null, so callers have to check it after opening.
    QVERIFY(!app.settings_dialog());
    const QStringList log = LogWatch::instance().records();
    QCOMPARE(log.size(), 1);
    QVERIFY(log[0].startsWith("ERROR - Fehler beim Initialisieren des Einstellungsdialogs: "));
    // A refused opening neither repairs nor creates the file; for the row without one, empty bytes
    // are expected.
    QCOMPARE(read_bytes(dir.file("config.ini")), config.isNull() ? QByteArray() : config);
}

void TestSettingsDialog::failed_save_stays_open_with_the_typed_texts()
{
    ScratchDir dir;
    write_bytes(dir.file("config.ini"), kConfig);
    LoginApp app;
    app.open_settings_popup();
    SettingsDialog *dialog = app.settings_dialog();
    dialog->setProperty("api_url", "https://new.example");
    // config.ini cannot be written: a folder stands in its place.
    QVERIFY(QFile::remove(dir.file("config.ini")));
    // This works only after the removal above, since a folder cannot be made where a file of that
    // name exists.
    QVERIFY(QDir(dir.path()).mkdir("config.ini"));

    dialog->save_settings();
    QVERIFY(dialog->is_open());
    // The typed text is still there, so the user can try to save again without retyping it.
    QCOMPARE(dialog->property("api_url").toString(), QString("https://new.example"));
    const QStringList log = LogWatch::instance().records();
    QCOMPARE(log.size(), 1);
    QVERIFY(log[0].startsWith("ERROR - Fehler beim Speichern der Einstellungen: "));
}

QTEST_MAIN(TestSettingsDialog)
#include "test_settings_dialog.moc"
