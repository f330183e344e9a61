// What a screen reader gets of the overview and the statistics: every
// control on screen has a German name and its role, on the screens and with
// the add dialog, the edit dialog and the alert open; the rows are named by
// their values.

#include "support/accessibility.h"
#include "support/overview_ui.h"

#include <QtQml/qqmlextensionplugin.h>

// Each test opens its own window on the sample register, asks `unnamed_controls()` for the
// controls lacking a name and expects an empty list. It then pins single names and roles, finding
// the items by object name. The sweep looks at what is open at that moment, so it runs again after
// each step that brings up a menu, a dialog or another screen. The window lives in one member that
// all tests share, and `cleanup()` closes it between them.
Q_IMPORT_QML_PLUGIN(DashboardPlugin)

using namespace overview_ui;

class TestOverviewNamesUi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { init_test_case(); }
    void init() { fail_on_any_warning(); }
    void cleanup() { ui.close(); }
    void overview_controls_are_named();
    void dialogs_are_named_data();
    void dialogs_are_named();
    void statistics_controls_are_named();

private:
    OverviewWindow ui;
};

void TestOverviewNamesUi::overview_controls_are_named()
{
    ui.open_overview(kRegister, QSize(1024, 700));
    // A failed check inside `open_overview()` returns from that helper only. Without this question
    // the test would go on and reach for items of a window that may not be complete.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(unnamed_controls(ui.window()), QStringList());

    QCOMPARE(accessible_name(ui.item("sidebar_main_screen")), QString("Übersicht"));
    QCOMPARE(accessible_name(ui.item("sidebar_statistik_screen")), QString("Statistik"));
    QCOMPARE(accessible_name(ui.item("add_button")), QString("Bewohner hinzufügen"));
    QCOMPARE(accessible_role(ui.item("add_button")), QAccessible::Button);
    // The names are built from the column, so "Ort" means the item "search_Ort" with the name
    // "Suche Ort".
    for (const QString &column : RV::column_names()) {
        QQuickItem *field = ui.item(qPrintable("search_" + column));
        QCOMPARE(accessible_name(field), "Suche " + column);
        QCOMPARE(accessible_role(field), QAccessible::EditableText);
    }
    QCOMPARE(accessible_role(ui.item("resident_list")), QAccessible::List);
    QCOMPARE(accessible_name(ui.item("resident_list")), QString("Bewohner"));
    // A row reads as its values, a value holding a semicolon whole.
    QCOMPARE(accessible_role(ui.row(0)), QAccessible::ListItem);
    // The list runs newest first: row 0 is Carla, the last added, and row 2 is Anna, the oldest.
    // The name begins with the Anrede; the UUID is left out.
    QCOMPARE(accessible_name(ui.row(0)), QString("Frau, Carla, Schulz, Weg; Hof, 7, Nordheim, 04712"));
    QCOMPARE(accessible_name(ui.row(2)), QString("Frau, Anna, Meier, Lindenweg, 12, Quorndel, 04711"));
}

void TestOverviewNamesUi::dialogs_are_named_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("add dialog") << "add_entry_dialog";
    QTest::newRow("edit dialog") << "edit_entry_dialog";
    QTest::newRow("alert") << "alert_dialog";
}

void TestOverviewNamesUi::dialogs_are_named()
{
    QFETCH(QString, dialog);
    ui.open_overview(kRegister, QSize(1024, 700));
    if (QTest::currentTestFailed())
        return;
    // The edit dialog is reached through the row menu, so the menu's entries get their own sweep
    // while it is open.
    if (dialog == "edit_entry_dialog") {
        CLICK(ui.row(0), Qt::RightButton);
        QTRY_VERIFY(ui.opened("row_menu"));
        QCOMPARE(unnamed_controls(ui.window()), QStringList());
        CLICK(ui.item("row_menu_edit"));
    } else {
        CLICK(ui.item("add_button"));
        // The alert comes from saving the add form while it is empty, so the add dialog has to be
        // open first.
        if (dialog == "alert_dialog") {
            QTRY_VERIFY(ui.opened("add_entry_dialog"));
            CLICK(ui.item("add_save"));
        }
    }
    QTRY_VERIFY(ui.opened(qPrintable(dialog)));
    QCOMPARE(unnamed_controls(ui.window()), QStringList());
    if (dialog != "alert_dialog") {
        // "add_entry_dialog" gives the prefix "add_", so the column "Ort" is looked up as
        // "add_Ort" and must read "Geben Sie Ort ein".
        const QString prefix = dialog == "add_entry_dialog" ? "add_" : "edit_";
        for (const QString &column : RV::column_names())
            QCOMPARE(accessible_name(ui.item(qPrintable(prefix + column))), "Geben Sie " + column + " ein");
        QCOMPARE(accessible_name(ui.item(qPrintable(prefix + "save"))), QString("Speichern"));
        QCOMPARE(accessible_name(ui.item(qPrintable(prefix + "cancel"))), QString("Abbrechen"));
    } else {
        QCOMPARE(accessible_name(ui.item("alert_text")), QString("Bitte füllen Sie das Feld 'Anrede' aus."));
        QCOMPARE(accessible_name(ui.item("alert_ok")), QString("OK"));
    }
}

void TestOverviewNamesUi::statistics_controls_are_named()
{
    // Short enough for the month table to scroll.
    ui.open_overview(kRegister, QSize(1024, 520));
    if (QTest::currentTestFailed())
        return;
    SharedScreenManager::instance()->set_current("statistik_screen");
    QVERIFY(FileJob::wait_for_all());
    settle();
    // The row may not exist yet when the first try runs; the left side of the && keeps
    // `isVisible()` from being called on null.
    QTRY_VERIFY(ui.item("month_row_Insgesamt") && ui.item("month_row_Insgesamt")->isVisible());
    QCOMPARE(unnamed_controls(ui.window()), QStringList());
    QCOMPARE(accessible_name(ui.item("sidebar_main_screen")), QString("Übersicht"));
    QCOMPARE(accessible_name(ui.item("month_table_scroll")), QString("Verwendete QR-Codes je Monat"));
}

QTEST_MAIN(TestOverviewNamesUi)
#include "test_overview_names_ui.moc"
