// The add and the edit dialog from the keyboard alone: Tab through every
// control in reading order, Enter in a field saves, Escape is "Abbrechen";
// the alert has its "OK" focused and closes with Enter, Space or Escape.

#include "support/accessibility.h"
#include "support/overview_ui.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(DashboardPlugin)

using namespace overview_ui;

class TestEntryDialogsKeyboardUi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { init_test_case(); }
    void init() { fail_on_any_warning(); }
    void cleanup() { ui.close(); }
    void add_dialog_by_keys();
    void alert_closes_by_keys_data();
    void alert_closes_by_keys();
    void edit_dialog_by_keys();

private:
    OverviewWindow ui;
};

void TestEntryDialogsKeyboardUi::add_dialog_by_keys()
{
    ui.open_overview(kRegister, QSize(1024, 700));
    if (QTest::currentTestFailed())
        return;
    ui.tab_to("add_button");
    ui.key(Qt::Key_Space);
    QTRY_VERIFY(ui.opened("add_entry_dialog"));
    QTRY_COMPARE(ui.focused(), ui.item("add_Anrede"));

    // Tab goes through every field and both buttons, and round again.
    QCOMPARE(ui.tab_round(),
             (QStringList{"add_Vorname", "add_Nachname", "add_Strasse", "add_Hausnummer", "add_Ort",
                          "add_Postleitzahl", "add_cancel", "add_save", "add_Anrede"}));

    // Escape is "Abbrechen", also once something was typed.
    ui.type("Frau");
    ui.key(Qt::Key_Escape);
    QTRY_VERIFY(!ui.object("add_entry_dialog"));
    QCOMPARE(read_bytes(ui.file("datenbank.csv")), kRegister);

    // Enter in any field saves.
    ui.item("add_button")->forceActiveFocus(Qt::TabFocusReason);
    ui.key(Qt::Key_Return);
    QTRY_VERIFY(ui.opened("add_entry_dialog"));
    QTRY_COMPARE(ui.focused(), ui.item("add_Anrede"));
    for (const char *text : {"Herr", "Jan", "Koch", "Ring", "5"}) {
        ui.type(text);
        ui.key(Qt::Key_Tab);
    }
    QCOMPARE(ui.focused(), ui.item("add_Ort"));
    ui.key(Qt::Key_Return);
    QTRY_VERIFY(!ui.object("add_entry_dialog"));
    QVERIFY(FileJob::wait_for_all());
    QVERIFY(read_bytes(ui.file("datenbank.csv")).endsWith(";Herr;Jan;Koch;Ring;5;Quorndel;00000\r\n"));
    QTRY_COMPARE(ui.row_count(), 4);
    QCOMPARE(ui.card(0)->labels().value(1), QString("Jan"));
}


void TestEntryDialogsKeyboardUi::alert_closes_by_keys_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Space") << int(Qt::Key_Space);
}


void TestEntryDialogsKeyboardUi::alert_closes_by_keys()
{
    QFETCH(int, key);
    ui.open_overview(kRegister, QSize(1024, 700));
    if (QTest::currentTestFailed())
        return;
    ui.item("add_button")->forceActiveFocus(Qt::TabFocusReason);
    ui.key(Qt::Key_Return);
    QTRY_VERIFY(ui.opened("add_entry_dialog"));
    QTRY_COMPARE(ui.focused(), ui.item("add_Anrede"));
    ui.key(Qt::Key_Return);  // the empty form's save
    QTRY_VERIFY(ui.opened("alert_dialog"));
    QCOMPARE(ui.object("alert_text")->property("text").toString(), QString("Bitte füllen Sie das Feld 'Anrede' aus."));
    QTRY_COMPARE(ui.focused(), ui.item("alert_ok"));
    QVERIFY(ui.focused()->property("visualFocus").toBool());

    ui.key(Qt::Key(key));
    QTRY_VERIFY(!ui.object("alert_dialog"));
    // The add dialog stays, with the keys back in it.
    QVERIFY(ui.opened("add_entry_dialog"));
    QTRY_VERIFY(ui.focused() && ui.focused()->objectName().startsWith("add_"));
    QCOMPARE(read_bytes(ui.file("datenbank.csv")), kRegister);
}


void TestEntryDialogsKeyboardUi::edit_dialog_by_keys()
{
    ui.open_overview(kRegister, QSize(1024, 700));
    if (QTest::currentTestFailed())
        return;
    ui.focus_list_at(2);  // Anna, the oldest
    ui.key(Qt::Key_F10, Qt::ShiftModifier);
    QTRY_COMPARE(ui.focused(), ui.item("row_menu_edit"));
    ui.key(Qt::Key_Space);
    QTRY_VERIFY(ui.opened("edit_entry_dialog"));
    QTRY_COMPARE(ui.focused(), ui.item("edit_Anrede"));

    // Tab moves on as in the add dialog; it writes no tab character.
    QCOMPARE(ui.tab_round(),
             (QStringList{"edit_Vorname", "edit_Nachname", "edit_Strasse", "edit_Hausnummer", "edit_Ort",
                          "edit_Postleitzahl", "edit_cancel", "edit_save", "edit_Anrede"}));
    QCOMPARE(ui.item("edit_Anrede")->property("text").toString(), QString("Frau"));

    // Escape is "Abbrechen": nothing written.
    ui.key(Qt::Key_Tab);
    ui.retype("Annette");
    ui.key(Qt::Key_Escape);
    QTRY_VERIFY(!ui.object("edit_entry_dialog"));
    QCOMPARE(read_bytes(ui.file("datenbank.csv")), kRegister);
    QTRY_VERIFY(ui.focus_in("resident_list"));

    // Enter in a field saves.
    ui.key(Qt::Key_Menu);
    QTRY_COMPARE(ui.focused(), ui.item("row_menu_edit"));
    ui.key(Qt::Key_Return);
    QTRY_VERIFY(ui.opened("edit_entry_dialog"));
    QTRY_COMPARE(ui.focused(), ui.item("edit_Anrede"));
    ui.key(Qt::Key_Tab);
    ui.retype("Annette");
    ui.key(Qt::Key_Enter);
    QTRY_VERIFY(!ui.object("edit_entry_dialog"));
    QVERIFY(FileJob::wait_for_all());
    QVERIFY(read_bytes(ui.file("datenbank.csv")).contains("\r\na1;Frau;Annette;Meier;Lindenweg;12;Quorndel;04711\r\n"));
}


QTEST_MAIN(TestEntryDialogsKeyboardUi)
#include "test_entry_dialogs_keyboard_ui.moc"
