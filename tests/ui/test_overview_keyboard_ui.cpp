// The overview from the keyboard alone: Tab through the screen in reading
// order to the resident list, the arrow and page keys moving the selected
// row, Enter opening the record as a double click does, Shift+F10 and the
// Menu key opening the row menu; the sidebar and the month table.

#include "overview/main_screen.h"
#include "record/datensatz_screen.h"
#include "record/resident_details_model.h"
#include "support/accessibility.h"
#include "support/overview_ui.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(DashboardPlugin)

using namespace overview_ui;

namespace {

// A register of `n` residents "r0" to "r<n-1>", in file order.
QByteArray many_rows(int n)
{
    QByteArray bytes = "UUID;Anrede;Vorname;Nachname;Strasse;Hausnummer;Ort;Postleitzahl\r\n";
    for (int i = 0; i < n; ++i)
        bytes += "r" + QByteArray::number(i) + ";Frau;Vorname" + QByteArray::number(i) + ";Nachname;Weg;1;Ort;1\r\n";
    return bytes;
}

}  // namespace

class TestOverviewKeyboardUi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { init_test_case(); }
    void init() { fail_on_any_warning(); }
    void cleanup() { ui.close(); }
    void tab_reaches_the_list_in_reading_order();
    void list_keys_move_the_selection_and_enter_opens_the_record();
    void page_keys_move_by_a_page();
    void row_menu_by_keys_data();
    void row_menu_by_keys();
    void sidebar_by_keys();
    void month_table_scrolls_by_keys();

private:
    // The name of each field of the record screen's details with its value.
    QStringList record_details() const;

    OverviewWindow ui;
};

QStringList TestOverviewKeyboardUi::record_details() const
{
    auto *record = qobject_cast<DatensatzScreen *>(SharedScreenManager::instance()->get_screen("datensatz_screen"));
    QStringList shown;
    for (int i = 0; record && i < record->details()->rowCount(); ++i) {
        const QModelIndex at = record->details()->index(i);
        shown << at.data(ResidentDetailsModel::NameRole).toString() + "="
                         + at.data(ResidentDetailsModel::ValueRole).toString();
    }
    return shown;
}

void TestOverviewKeyboardUi::tab_reaches_the_list_in_reading_order()
{
    ui.open_overview(kRegister, QSize(1024, 700));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(ui.tab_to("resident_list"),
             (QStringList{"sidebar_main_screen", "sidebar_statistik_screen", "search_Anrede", "search_Vorname",
                          "search_Nachname", "search_Strasse", "search_Hausnummer", "search_Ort",
                          "search_Postleitzahl", "add_button", "resident_row"}));
    // With none selected, the keyboard starts at the top row, which it
    // outlines without selecting it.
    QVERIFY(ui.outlined(0));
    QVERIFY(!ui.card(0)->is_selected());
}

void TestOverviewKeyboardUi::list_keys_move_the_selection_and_enter_opens_the_record()
{
    ui.open_overview(kRegister, QSize(1024, 700));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(ui.shown_uuids(), (QStringList{"c3", "b2", "a1"}));
    ui.focus_list_at(0);

    // Down and Up move the outline and the selection with it, and stop at
    // the ends.
    ui.key(Qt::Key_Down);
    QTRY_VERIFY(ui.outlined(1));
    QVERIFY(ui.card(1)->is_selected() && !ui.card(0)->is_selected());
    ui.key(Qt::Key_Down);
    ui.key(Qt::Key_Down);
    QTRY_VERIFY(ui.outlined(2));
    QVERIFY(ui.card(2)->is_selected());
    ui.key(Qt::Key_Up);
    QTRY_VERIFY(ui.outlined(1));
    QVERIFY(ui.card(1)->is_selected() && !ui.card(2)->is_selected());

    // Enter hands Bernd over to the record screen, as a double click does.
    ui.key(Qt::Key_Return);
    QTRY_COMPARE(SharedScreenManager::instance()->current(), QString("datensatz_screen"));
    QVERIFY(FileJob::wait_for_all());
    const QStringList shown = record_details();
    QVERIFY2(shown.contains("Vorname=Bernd") && shown.contains("Nachname=Obermeier"), qPrintable(shown.join(", ")));
}

void TestOverviewKeyboardUi::page_keys_move_by_a_page()
{
    ui.open_overview(many_rows(60), QSize(1024, 700));
    if (QTest::currentTestFailed())
        return;
    ui.focus_list_at(0);
    QQuickItem *list = ui.item("resident_list");
    const auto in_view = [&](int index) {
        QQuickItem *row = ui.row(index);
        if (!row)
            return false;
        const QPointF top = row->mapToItem(list, QPointF(0, 0));
        return top.y() >= -0.5 && top.y() + row->height() <= list->height() + 0.5;
    };

    ui.key(Qt::Key_PageDown);
    const int page = list->property("currentIndex").toInt();
    QVERIFY2(page >= 5, qPrintable(QString::number(page)));
    QTRY_VERIFY(ui.outlined(page));
    QVERIFY(ui.card(page)->is_selected());
    QTRY_VERIFY(in_view(page));
    ui.key(Qt::Key_PageDown);
    QTRY_VERIFY(ui.outlined(2 * page));
    QTRY_VERIFY(in_view(2 * page));
    ui.key(Qt::Key_PageUp);
    QTRY_VERIFY(ui.outlined(page));
    ui.key(Qt::Key_End);
    QTRY_VERIFY(ui.outlined(59));
    QTRY_VERIFY(in_view(59));
    QCOMPARE(ui.card(59)->get_selected_data_uuid(), QString("r0"));
    ui.key(Qt::Key_Home);
    QTRY_VERIFY(ui.outlined(0));
    QTRY_VERIFY(in_view(0));
}

void TestOverviewKeyboardUi::row_menu_by_keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    QTest::newRow("Menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
}

void TestOverviewKeyboardUi::row_menu_by_keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    ui.open_overview(kRegister, QSize(1024, 700));
    if (QTest::currentTestFailed())
        return;
    // A click on a row gives the list the keys, without the outline until
    // a key is used.
    CLICK(ui.row(0));
    QVERIFY(ui.focus_in("resident_list"));
    QVERIFY(!ui.outlined(0));
    ui.key(Qt::Key_Down);
    QTRY_VERIFY(ui.outlined(1));
    QVERIFY(ui.card(1)->is_selected());

    ui.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(ui.opened("row_menu"));
    QTRY_COMPARE(ui.focused(), ui.item("row_menu_edit"));
    QVERIFY(ui.focused()->property("visualFocus").toBool());

    // Escape closes it; the keys are back in the list.
    ui.key(Qt::Key_Escape);
    QTRY_VERIFY(!ui.object("row_menu")->property("visible").toBool());
    QTRY_VERIFY(ui.focus_in("resident_list"));

    ui.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(ui.opened("row_menu"));
    QTRY_COMPARE(ui.focused(), ui.item("row_menu_edit"));
    ui.key(Qt::Key_Return);
    QTRY_VERIFY(ui.opened("edit_entry_dialog"));
    QTRY_VERIFY(!ui.object("row_menu")->property("visible").toBool());
    QCOMPARE(ui.item("edit_Vorname")->property("text").toString(), QString("Bernd"));
}

void TestOverviewKeyboardUi::sidebar_by_keys()
{
    ui.open_overview(kRegister, QSize(1024, 700));
    if (QTest::currentTestFailed())
        return;
    SharedScreenManager *sm = SharedScreenManager::instance();
    ui.tab_to("sidebar_statistik_screen");
    QVERIFY(ui.focused()->property("visualFocus").toBool());
    ui.key(Qt::Key_Space);
    QTRY_COMPARE(sm->current(), QString("statistik_screen"));
    QVERIFY(FileJob::wait_for_all());
    settle();

    // On the statistics screen the first Tab finds its own sidebar.
    QCOMPARE(ui.tab_to("sidebar_main_screen").value(0), QString("sidebar_main_screen"));
    QQuickItem *back = ui.focused();
    QVERIFY(back->isVisible() && back->property("visualFocus").toBool());
    ui.key(Qt::Key_Return);
    QTRY_COMPARE(sm->current(), QString("main_screen"));
}

void TestOverviewKeyboardUi::month_table_scrolls_by_keys()
{
    // Shorter than the thirteen months.
    ui.open_overview(kRegister, QSize(1024, 520));
    if (QTest::currentTestFailed())
        return;
    SharedScreenManager *sm = SharedScreenManager::instance();
    sm->set_current("statistik_screen");
    QVERIFY(FileJob::wait_for_all());
    settle();
    QTRY_VERIFY(ui.item("month_row_Insgesamt") && ui.item("month_row_Insgesamt")->isVisible());
    QQuickItem *scroller = ui.item("month_table_scroll");
    const auto bottom_in_view = [&] {
        QQuickItem *total = ui.item("month_row_Insgesamt");
        return total->mapToItem(scroller, QPointF(0, total->height())).y() <= scroller->height() + 0.5;
    };
    QVERIFY(!bottom_in_view());

    ui.tab_to("month_table_scroll");
    QCOMPARE(ui.focused(), scroller);
    ui.key(Qt::Key_PageDown);
    ui.key(Qt::Key_Down);
    QTRY_VERIFY(bottom_in_view());
    ui.key(Qt::Key_Home);
    QTRY_COMPARE(scroller->property("contentY").toReal(), 0.0);
    ui.key(Qt::Key_End);
    QTRY_VERIFY(bottom_in_view());
}

QTEST_MAIN(TestOverviewKeyboardUi)
#include "test_overview_keyboard_ui.moc"
