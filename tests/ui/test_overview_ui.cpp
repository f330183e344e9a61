// The overview and the statistics as a person uses them after signing in:
// search, add, the row menu and the edit dialog, the double click, and the
// sidebar, in the real window with the real files; the list following the
// search fields through adds, edits and reloads; the rows' values and the
// column headings with their search fields; and the statistics in a short
// window.

#include "data/database_file.h"
#include "overview/main_screen.h"
#include "record/datensatz_screen.h"
#include "record/qr_recycle_view.h"
#include "record/resident_details_model.h"
#include "standin/standin_service.h"
#include "support/accessibility.h"
#include "support/overview_ui.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(DashboardPlugin)

using namespace overview_ui;

namespace {

// Turns the mouse wheel over `target` one notch towards the end.
void wheel(QQuickWindow *window, QQuickItem *target)
{
    QVERIFY2(target, "nothing to scroll");
    const QPointF at = centre(target);
    QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // A Flickable takes the speed from the time between notches.
    event.setTimestamp(ulong(QDateTime::currentMSecsSinceEpoch()));
    QGuiApplication::sendEvent(window, &event);
}

}  // namespace

class TestOverviewUi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { init_test_case(); }
    void init() { fail_on_any_warning(); }
    void cleanup() { ui.close(); }
    void overview_and_statistics_after_sign_in();
    void the_list_follows_the_search_fields();
    void columns_stand_under_their_search_fields_data();
    void columns_stand_under_their_search_fields();
    void statistics_scroll_in_a_short_window();

private:
    OverviewWindow ui;
};

void TestOverviewUi::overview_and_statistics_after_sign_in()
{
    standin::Service service;
    QVERIFY(service.start() > 0);
    service.add_user({"anna", "geheim", "Anna", "Muster", ""});
    ui.prepare(kRegister,
               "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n"
               "q1;a1;2024-01-01T00:00:00.000Z;2024-03-05T10:11:12.123Z;verwendet;x\r\n",
               QString::fromStdString(service.base_url()));
    LogWatch::instance().mark();

    ui.open_window();
    if (QTest::currentTestFailed())
        return;
    LoginApp &app = ui.app();
    SharedScreenManager *sm = SharedScreenManager::instance();
    app.on_start();
    ui.window()->resize(1280, 800);
    ui.window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(ui.window()));

    QSignalSpy finished(&app, &LoginApp::loginFinished);
    app.login("anna", "geheim");
    QVERIFY(finished.wait(10000));
    QCOMPARE(sm->current(), QString("main_screen"));
    QTRY_VERIFY(ui.item("resident_list") && ui.item("resident_list")->isVisible());
    QTRY_COMPARE(ui.row_count(), 3);
    QVERIFY(FileJob::wait_for_all());  // the entry's reload too
    QCOMPARE(ui.item("search_bar")->height(), 60.0);
    settle();
    // Right of the sidebar (72) and the margin (20).
    QCOMPARE(ui.item("search_bar")->mapToScene(QPointF(0, 0)).x(), 92.0);

    // Search: the shown rows follow each key.
    CLICK(ui.item("search_Nachname"));
    ui.type("meier");
    QTRY_COMPARE(ui.row_count(), 2);
    for (int i = 0; i < 5; ++i)
        ui.key(Qt::Key_Backspace);
    QTRY_COMPARE(ui.row_count(), 3);

    // Add: an empty form gives the alert, a filled one a new first row.
    CLICK(ui.item("add_button"));
    QTRY_VERIFY(ui.opened("add_entry_dialog"));
    CLICK(ui.item("add_save"));
    QTRY_VERIFY(ui.opened("alert_dialog"));
    QCOMPARE(ui.object("alert_text")->property("text").toString(), QString("Bitte füllen Sie das Feld 'Anrede' aus."));
    CLICK(ui.item("alert_ok"));
    QTRY_VERIFY(!ui.object("alert_dialog"));
    CLICK(ui.item("add_Anrede"));
    for (const char *text : {"Frau", "Eva", "Koch", "Ring", "5"}) {
        ui.type(text);
        ui.key(Qt::Key_Tab);  // to the next field
    }
    CLICK(ui.item("add_save"));
    QTRY_VERIFY(!ui.object("add_entry_dialog"));
    QTRY_COMPARE(ui.row_count(), 4);
    QVERIFY(FileJob::wait_for_all());
    const QByteArray with_eva = read_bytes(ui.file("datenbank.csv"));
    QVERIFY(with_eva.startsWith(kRegister));
    QVERIFY(with_eva.endsWith(";Frau;Eva;Koch;Ring;5;Quorndel;00000\r\n"));
    QCOMPARE(ui.row(0)->findChild<QObject *>()->property("fields").toStringList().value(2), QString("Eva"));

    // A right click selects its row first, so "Bearbeiten" edits the row
    // clicked: with none selected before, and with another one selected.
    CLICK(ui.row(1), Qt::RightButton);
    QTRY_VERIFY(ui.opened("row_menu"));
    QVERIFY(ui.card(1)->is_selected());
    CLICK(ui.item("row_menu_edit"));
    QTRY_VERIFY(ui.opened("edit_entry_dialog"));
    QTRY_VERIFY(!ui.object("row_menu")->property("visible").toBool());
    QCOMPARE(ui.item("edit_Vorname")->property("text").toString(), QString("Carla"));
    CLICK(ui.item("edit_cancel"));
    QTRY_VERIFY(!ui.object("edit_entry_dialog"));

    CLICK(ui.row(2));
    QVERIFY(ui.card(2)->is_selected());
    CLICK(ui.row(0), Qt::RightButton);
    QTRY_VERIFY(ui.opened("row_menu"));
    QVERIFY(ui.card(0)->is_selected() && !ui.card(2)->is_selected());
    CLICK(ui.item("row_menu_edit"));
    QTRY_VERIFY(ui.opened("edit_entry_dialog"));
    QTRY_VERIFY(!ui.object("row_menu")->property("visible").toBool());
    QQuickItem *vorname = ui.item("edit_Vorname");
    QCOMPARE(vorname->property("text").toString(), QString("Eva"));
    CLICK(vorname);
    ui.key(Qt::Key_End);
    ui.type("x");
    QCOMPARE(vorname->property("text").toString(), QString("Evax"));
    CLICK(ui.item("edit_save"));
    QTRY_VERIFY(!ui.object("edit_entry_dialog"));
    QVERIFY(FileJob::wait_for_all());
    QVERIFY(read_bytes(ui.file("datenbank.csv")).endsWith(";Frau;Evax;Koch;Ring;5;Quorndel;00000\r\n"));

    // The double click hands the resident over to the record screen: Anna,
    // the oldest row, with her one code.
    LogWatch::instance().mark();
    QTest::mouseDClick(ui.window(), Qt::LeftButton, {}, centre(ui.row(3)));
    QTRY_COMPARE(sm->current(), QString("datensatz_screen"));
    QVERIFY(FileJob::wait_for_all());  // the record screen's own reads
    auto *record = qobject_cast<DatensatzScreen *>(sm->get_screen("datensatz_screen"));
    QVERIFY(record);
    QStringList shown;
    for (int i = 0; i < record->details()->rowCount(); ++i) {
        const QModelIndex at = record->details()->index(i);
        shown << at.data(ResidentDetailsModel::NameRole).toString() + "=" + at.data(ResidentDetailsModel::ValueRole).toString();
    }
    QVERIFY2(shown.contains("Vorname=Anna") && shown.contains("Nachname=Meier"), qPrintable(shown.join(", ")));
    QCOMPARE(record->qr_rv()->rowCount(), 1);
    QCOMPARE(record->qr_rv()->index(0).data(QRRecycleView::CodeRole).toString(), QString("q1"));
    QCOMPARE(LogWatch::instance().records(), QStringList());
    record->go_back();
    QTRY_COMPARE(sm->current(), QString("main_screen"));
    settle();

    // The sidebar: statistics and back.
    CLICK(ui.item("sidebar_statistik_screen"));
    QTRY_COMPARE(sm->current(), QString("statistik_screen"));
    QVERIFY(FileJob::wait_for_all());
    QTRY_VERIFY(ui.item("month_row_März") && ui.item("month_row_März")->isVisible());
    settle();
    QCOMPARE(ui.item("month_table")->mapToScene(QPointF(0, 0)).x(), 72.0);
    QCOMPARE(ui.item("month_row_März")->property("countText").toString(), QString("1"));
    QCOMPARE(ui.item("month_row_Insgesamt")->property("countText").toString(), QString("1"));
    CLICK(ui.item("sidebar_main_screen"));
    QTRY_COMPARE(sm->current(), QString("main_screen"));
    QVERIFY(FileJob::wait_for_all());
    QTRY_COMPARE(ui.row_count(), 4);

}

void TestOverviewUi::the_list_follows_the_search_fields()
{
    ui.open_overview(kRegister, QSize(1280, 800));
    if (QTest::currentTestFailed())
        return;
    SharedScreenManager *sm = SharedScreenManager::instance();
    auto *screen = qobject_cast<MainScreen *>(sm->get_screen("main_screen"));
    QVERIFY(screen);
    // The screen's title is its own; the window keeps the program's name.
    QCOMPARE(screen->title(), QString("Devivorod Pellvik - Übersicht"));
    QCOMPARE(ui.window()->title(), QString("Devivorod Pellvik"));
    QCOMPARE(ui.shown_uuids(), (QStringList{"c3", "b2", "a1"}));
    LogWatch::instance().mark();

    CLICK(ui.item("search_Nachname"));
    ui.type("meier");
    QTRY_COMPARE(ui.shown_uuids(), (QStringList{"a1", "b2"}));

    // An add while the field holds "meier": the new row shows when it
    // matches, in file order.
    CLICK(ui.item("add_button"));
    QTRY_VERIFY(ui.opened("add_entry_dialog"));
    CLICK(ui.item("add_Anrede"));
    for (const char *text : {"Frau", "Eva", "Neumeier", "Ring", "5"}) {
        ui.type(text);
        ui.key(Qt::Key_Tab);
    }
    CLICK(ui.item("add_save"));
    QTRY_VERIFY(!ui.object("add_entry_dialog"));
    QVERIFY(FileJob::wait_for_all());
    QTRY_COMPARE(ui.row_count(), 3);
    const QString eva = ui.card(2)->get_selected_data_uuid();
    QCOMPARE(ui.card(2)->labels().value(2), QString("Neumeier"));
    QCOMPARE(ui.shown_uuids(), (QStringList{"a1", "b2", eva}));

    // An edit that takes Bernd out of the search.
    CLICK(ui.row(1), Qt::RightButton);
    QTRY_VERIFY(ui.opened("row_menu"));
    CLICK(ui.item("row_menu_edit"));
    QTRY_VERIFY(ui.opened("edit_entry_dialog"));
    QCOMPARE(ui.item("edit_Nachname")->property("text").toString(), QString("Obermeier"));
    CLICK(ui.item("edit_Nachname"));
    ui.retype("Ober");
    CLICK(ui.item("edit_save"));
    QTRY_VERIFY(!ui.object("edit_entry_dialog"));
    QVERIFY(FileJob::wait_for_all());
    QTRY_COMPARE(ui.shown_uuids(), (QStringList{"a1", eva}));

    // The reload of the next entry, with a row another workstation added.
    database_file::append(ui.file("datenbank.csv"), {"d4", "Herr", "Dirk", "Meiering", "Weg", "1", "Ort", "2"});
    CLICK(ui.item("sidebar_statistik_screen"));
    QTRY_COMPARE(sm->current(), QString("statistik_screen"));
    QVERIFY(FileJob::wait_for_all());
    settle();
    CLICK(ui.item("sidebar_main_screen"));
    QTRY_COMPARE(sm->current(), QString("main_screen"));
    QVERIFY(FileJob::wait_for_all());
    settle();
    QTRY_COMPARE(ui.shown_uuids(), (QStringList{"a1", eva, "d4"}));
    QCOMPARE(ui.item("search_Nachname")->property("text").toString(), QString("meier"));
    QCOMPARE(ui.window()->title(), QString("Devivorod Pellvik"));

    // The field cleared: every row, newest first.
    CLICK(ui.item("search_Nachname"));
    ui.key(Qt::Key_A, Qt::ControlModifier);
    ui.key(Qt::Key_Backspace);
    QTRY_COMPARE(ui.shown_uuids(), (QStringList{"d4", eva, "c3", "b2", "a1"}));
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

void TestOverviewUi::columns_stand_under_their_search_fields_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1024 x 700") << QSize(1024, 700);
    QTest::newRow("1920 x 1080") << QSize(1920, 1080);
}

void TestOverviewUi::columns_stand_under_their_search_fields()
{
    QFETCH(QSize, size);

    // A short row (three values), newest, and one with a ninth field.
    ui.open_overview(kRegister + "n9;Herr;Nils;Neun;Weg;9;Ort;09;Notiz\r\n" + "s6;Frau;Kurz;Zeile\r\n", size);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE(ui.shown_uuids(), (QStringList{"s6", "n9", "c3", "b2", "a1"}));

    const QStringList columns = RV::column_names();
    for (int c = 0; c < columns.size(); ++c) {
        QQuickItem *field = ui.item(qPrintable("search_" + columns[c]));
        QQuickItem *heading = ui.item(qPrintable("heading_" + columns[c]));
        QVERIFY(field && heading);
        // Where the field's text starts, the heading's and each value's do.
        const auto text_x = [](QQuickItem *item) {
            return item->mapToScene(QPointF(item->property("leftPadding").toReal(), 0)).x();
        };
        const qreal field_x = text_x(field);
        QVERIFY2(qAbs(text_x(heading) - field_x) < 0.5, qPrintable(columns[c]));
        QCOMPARE(heading->width(), field->width());
        QVERIFY(heading->mapToScene(QPointF(0, heading->height())).y() <= field->mapToScene(QPointF(0, 0)).y());
        for (int r = 0; r < ui.row_count(); ++r) {
            QQuickItem *value = ui.row_value(r, c);
            QVERIFY(value);
            QVERIFY2(qAbs(text_x(value) - field_x) < 0.5,
                     qPrintable(QString("row %1, %2: %3 against %4").arg(r).arg(columns[c]).arg(text_x(value)).arg(field_x)));
            QCOMPARE(value->width(), field->width());
        }
    }
    // The short row's values in their own columns, empty where it has none.
    QStringList short_row;
    QStringList ninth;
    for (int c = 0; c < columns.size(); ++c) {
        short_row.append(ui.row_value(0, c)->property("text").toString());
        ninth.append(ui.row_value(1, c)->property("text").toString());
    }
    QCOMPARE(short_row, (QStringList{"Frau", "Kurz", "Zeile", "", "", "", ""}));
    QCOMPARE(ninth, (QStringList{"Herr", "Nils", "Neun", "Weg", "9", "Ort", "09"}));
}

void TestOverviewUi::statistics_scroll_in_a_short_window()
{
    ui.open_overview(kRegister, QSize(1024, 560));
    if (QTest::currentTestFailed())
        return;
    SharedScreenManager *sm = SharedScreenManager::instance();
    CLICK(ui.item("sidebar_statistik_screen"));
    QTRY_COMPARE(sm->current(), QString("statistik_screen"));
    QVERIFY(FileJob::wait_for_all());
    settle();
    QTRY_VERIFY(ui.item("month_row_Insgesamt") && ui.item("month_row_Insgesamt")->isVisible());
    QQuickItem *scroller = ui.item("month_table_scroll");
    QVERIFY(scroller);
    const auto bottom_in_view = [&](const char *name) {
        QQuickItem *month = ui.item(name);
        return month->mapToItem(scroller, QPointF(0, month->height())).y() <= scroller->height() + 0.5;
    };
    QVERIFY(!bottom_in_view("month_row_Insgesamt"));

    // The wheel brings the last rows into view.
    for (int notch = 0; notch < 40 && !bottom_in_view("month_row_Insgesamt"); ++notch) {
        wheel(ui.window(), scroller);
        QTest::qWait(50);
    }
    QVERIFY(bottom_in_view("month_row_Insgesamt"));
    QVERIFY(bottom_in_view("month_row_Dezember") && bottom_in_view("month_row_November"));
}

QTEST_MAIN(TestOverviewUi)
#include "test_overview_ui.moc"
