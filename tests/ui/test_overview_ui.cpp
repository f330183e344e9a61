// The overview and the statistics as a person uses them after signing in:
// search, add, the row menu and the edit dialog, the double click, and the
// sidebar, in the real window with the real files; the list following the
// search fields through adds, edits and reloads; the rows' values under their
// search fields; the statistics in a short window; and the add dialog while
// another workstation holds the register's lock.

#include "main/login_app.h"
#include "core/file_job.h"
#include "data/database_file.h"
#include "overview/add_entry_popup.h"
#include "overview/card.h"
#include "overview/main_screen.h"
#include "shell/icons.h"
#include "standin/standin_service.h"
#include "support/config_ini.h"
#include "support/lock_holder_process.h"
#include "support/log_watch.h"
#include "support/scratch_dir.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QtQml/qqmlextensionplugin.h>

#include "record/datensatz_screen.h"
#include "record/qr_recycle_view.h"
#include "record/resident_details_model.h"

Q_IMPORT_QML_PLUGIN(DashboardPlugin)

using namespace std::chrono_literals;

namespace {

const QByteArray kRegister = "UUID;Anrede;Vorname;Nachname;Strasse;Hausnummer;Ort;Postleitzahl\r\n"
                             "a1;Frau;Anna;Meier;Lindenweg;12;Quorndel;04711\r\n"
                             "b2;Herr;Bernd;Obermeier;Am Bach;3a;Quorndel;04711\r\n"
                             "c3;Frau;Carla;Schulz;\"Weg; Hof\";7;Nordheim;04712\r\n";

const QByteArray kQrCodes = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n";

void type_text(QWindow *window, const char *text)
{
    for (const char *c = text; *c; ++c)
        QTest::keyClick(window, *c);
}

// Replaces the text of the field that has the focus.
void retype_text(QWindow *window, const char *text)
{
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Backspace);
    type_text(window, text);
}

QPoint centre(QQuickItem *item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); }

// By object name, through the object tree and the item tree (delegates and
// popups hang in the latter only).
void find_all(QObject *from, const QString &name, QList<QObject *> &found)
{
    if (from->objectName() == name && !found.contains(from))
        found.append(from);
    for (QObject *child : from->children())
        find_all(child, name, found);
    if (auto *item = qobject_cast<QQuickItem *>(from)) {
        for (QQuickItem *child : item->childItems()) {
            if (child->parent() != from)
                find_all(child, name, found);
        }
    }
}

// Stops the test when the click cannot be made.
#define CLICK(...)                          \
    do {                                    \
        click(__VA_ARGS__);                 \
        if (QTest::currentTestFailed())     \
            return;                         \
    } while (false)

}  // namespace

class TestOverviewUi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void overview_and_statistics_after_sign_in();
    void the_list_follows_the_search_fields();
    void row_values_stand_under_their_search_fields_data();
    void row_values_stand_under_their_search_fields();
    void statistics_scroll_in_a_short_window();
    void add_waits_for_another_workstations_lock();

private:
    // Main.qml in its window, not shown yet, and the sign-in screen built.
    void open_window(LoginApp &app, QQmlApplicationEngine &engine);
    // `register_bytes` as the register of `dir`, and the window of `size` on
    // the overview as after a sign-in, its load applied.
    void open_overview(const ScratchDir &dir, LoginApp &app, QQmlApplicationEngine &engine,
                       const QByteArray &register_bytes, QSize size);
    QQuickItem *item(const char *name) const { return qobject_cast<QQuickItem *>(object(name)); }
    // The one of that name inside the named popup.
    QQuickItem *item_in(const char *popup, const char *name) const
    {
        QObject *in = object(popup);
        if (!in)
            return nullptr;
        QList<QObject *> found;
        find_all(in, QString::fromUtf8(name), found);
        return found.size() == 1 ? qobject_cast<QQuickItem *>(found.first()) : nullptr;
    }
    // The visible one of that name when there are several (each screen has
    // its own sidebar).
    QObject *object(const char *name) const
    {
        QList<QObject *> found;
        find_all(m_window, QString::fromUtf8(name), found);
        find_all(m_window->contentItem(), QString::fromUtf8(name), found);
        for (QObject *o : found) {
            if (auto *item = qobject_cast<QQuickItem *>(o); item && item->isVisible())
                return o;
        }
        return found.value(0);
    }
    // Whether the named popup is open (none is closed).
    bool opened(const char *name) const
    {
        QObject *popup = object(name);
        return popup && popup->property("opened").toBool();
    }
    QQuickItem *row(int index) const;
    int row_count() const { return item("resident_list")->property("count").toInt(); }
    Card *card(int index) const { return row(index) ? row(index)->findChild<Card *>() : nullptr; }
    // The UUIDs of the rows as shown.
    QStringList shown_uuids() const
    {
        QStringList uuids;
        for (int i = 0; i < row_count(); ++i)
            uuids.append(card(i) ? card(i)->get_selected_data_uuid() : QString("?"));
        return uuids;
    }
    // A switch of screens slides for 250 ms; clicks wait until it is over.
    static void settle() { QTest::qWait(350); }
    void click(QQuickItem *target, Qt::MouseButton button = Qt::LeftButton)
    {
        QVERIFY2(target, "nothing to click");
        QTest::mouseClick(m_window, button, {}, centre(target));
    }
    // Turns the mouse wheel over `target` one notch towards the end.
    void wheel(QQuickItem *target)
    {
        QVERIFY2(target, "nothing to scroll");
        const QPointF at = centre(target);
        QWheelEvent event(at, m_window->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // A Flickable takes the speed from the time between notches.
        event.setTimestamp(ulong(QDateTime::currentMSecsSinceEpoch()));
        QGuiApplication::sendEvent(m_window, &event);
    }

    QQuickWindow *m_window = nullptr;
};

void TestOverviewUi::initTestCase()
{
    LogWatch::instance();
    QQuickStyle::setStyle("Material");
    Icons::load_font();
}

void TestOverviewUi::cleanup()
{
    QVERIFY(FileJob::wait_for_all());
    SharedScreenManager::instance()->set_window(nullptr);
    SharedScreenManager::instance()->clear();
    LockedFile::set_lock_wait(FileLock::kDefaultWait);
    m_window = nullptr;
}

void TestOverviewUi::open_window(LoginApp &app, QQmlApplicationEngine &engine)
{
    engine.setInitialProperties({{"app", QVariant::fromValue(&app)}});
    engine.load(Screen::module_view("main/Main.qml"));
    QCOMPARE(engine.rootObjects().size(), 1);
    m_window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    QVERIFY(m_window);
    SharedScreenManager::instance()->set_window(m_window);
    app.build();
}

void TestOverviewUi::open_overview(const ScratchDir &dir, LoginApp &app, QQmlApplicationEngine &engine,
                                   const QByteArray &register_bytes, QSize size)
{
    dir.link_res();
    write_bytes(dir.file("datenbank.csv"), register_bytes);
    if (!QFile::exists(dir.file("qrcodes.csv")))
        write_bytes(dir.file("qrcodes.csv"), kQrCodes);
    write_bytes(dir.file("config.ini"), config_ini("http://127.0.0.1:1", "datenbank.csv"));
    open_window(app, engine);
    if (QTest::currentTestFailed())
        return;
    SharedScreenManager *sm = SharedScreenManager::instance();
    app.initialize_other_screens();  // what a sign-in does
    m_window->setTitle(app.title());
    sm->set_current("main_screen");
    m_window->resize(size);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QVERIFY(FileJob::wait_for_all());
    QTRY_VERIFY(item("resident_list") && item("resident_list")->isVisible());
    QTRY_COMPARE(m_window->size(), size);
    settle();
}

QQuickItem *TestOverviewUi::row(int index) const
{
    QQuickItem *found = nullptr;
    QMetaObject::invokeMethod(item("resident_list"), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, found),
                              Q_ARG(int, index));
    return found;
}

void TestOverviewUi::overview_and_statistics_after_sign_in()
{
    ScratchDir dir;
    dir.link_res();
    write_bytes(dir.file("datenbank.csv"), kRegister);
    write_bytes(dir.file("qrcodes.csv"), "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n"
                                         "q1;a1;2024-01-01T00:00:00.000Z;2024-03-05T10:11:12.123Z;verwendet;x\r\n");
    standin::Service service;
    QVERIFY(service.start() > 0);
    service.add_user({"anna", "geheim", "Anna", "Muster", ""});
    write_bytes(dir.file("config.ini"), config_ini(QString::fromStdString(service.base_url()), "datenbank.csv"));
    LogWatch::instance().mark();

    LoginApp app;
    QQmlApplicationEngine engine;
    open_window(app, engine);
    if (QTest::currentTestFailed())
        return;
    SharedScreenManager *sm = SharedScreenManager::instance();
    app.on_start();
    m_window->resize(1280, 800);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));

    QSignalSpy finished(&app, &LoginApp::loginFinished);
    app.login("anna", "geheim");
    QVERIFY(finished.wait(10000));
    QCOMPARE(sm->current(), QString("main_screen"));
    QTRY_VERIFY(item("resident_list") && item("resident_list")->isVisible());
    QTRY_COMPARE(row_count(), 3);
    QVERIFY(FileJob::wait_for_all());  // the entry's reload too
    QCOMPARE(item("search_bar")->height(), 60.0);
    settle();
    // Right of the sidebar (72) and the margin (20).
    QCOMPARE(item("search_bar")->mapToScene(QPointF(0, 0)).x(), 92.0);

    // Search: the shown rows follow each key.
    CLICK(item("search_Nachname"));
    type_text(m_window, "meier");
    QTRY_COMPARE(row_count(), 2);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(m_window, Qt::Key_Backspace);
    QTRY_COMPARE(row_count(), 3);

    // Add: an empty form gives the alert, a filled one a new first row.
    CLICK(item("add_button"));
    QTRY_VERIFY(opened("add_entry_dialog"));
    CLICK(item("add_save"));
    QTRY_VERIFY(opened("alert_dialog"));
    QCOMPARE(object("alert_text")->property("text").toString(), QString("Bitte füllen Sie das Feld 'Anrede' aus."));
    CLICK(item("alert_ok"));
    QTRY_VERIFY(!object("alert_dialog"));
    CLICK(item("add_Anrede"));
    for (const char *text : {"Frau", "Eva", "Koch", "Ring", "5"}) {
        type_text(m_window, text);
        QTest::keyClick(m_window, Qt::Key_Tab);  // to the next field
    }
    CLICK(item("add_save"));
    QTRY_VERIFY(!object("add_entry_dialog"));
    QTRY_COMPARE(row_count(), 4);
    QVERIFY(FileJob::wait_for_all());
    const QByteArray with_eva = read_bytes(dir.file("datenbank.csv"));
    QVERIFY(with_eva.startsWith(kRegister));
    QVERIFY(with_eva.endsWith(";Frau;Eva;Koch;Ring;5;Quorndel;00000\r\n"));
    QCOMPARE(row(0)->findChild<QObject *>()->property("fields").toStringList().value(2), QString("Eva"));

    // A right click selects its row first, so "Bearbeiten" edits the row
    // clicked: with none selected before, and with another one selected.
    CLICK(row(1), Qt::RightButton);
    QTRY_VERIFY(opened("row_menu"));
    QVERIFY(card(1)->is_selected());
    CLICK(item("row_menu_edit"));
    QTRY_VERIFY(opened("edit_entry_dialog"));
    QTRY_VERIFY(!object("row_menu")->property("visible").toBool());
    QCOMPARE(item("edit_Vorname")->property("text").toString(), QString("Carla"));
    CLICK(item("edit_cancel"));
    QTRY_VERIFY(!object("edit_entry_dialog"));

    CLICK(row(2));
    QVERIFY(card(2)->is_selected());
    CLICK(row(0), Qt::RightButton);
    QTRY_VERIFY(opened("row_menu"));
    QVERIFY(card(0)->is_selected() && !card(2)->is_selected());
    CLICK(item("row_menu_edit"));
    QTRY_VERIFY(opened("edit_entry_dialog"));
    QTRY_VERIFY(!object("row_menu")->property("visible").toBool());
    QQuickItem *vorname = item("edit_Vorname");
    QCOMPARE(vorname->property("text").toString(), QString("Eva"));
    CLICK(vorname);
    QTest::keyClick(m_window, Qt::Key_End);
    QTest::keyClick(m_window, Qt::Key_Tab);  // a tab character, the focus stays
    type_text(m_window, "x");
    QCOMPARE(vorname->property("text").toString(), QString("Eva\tx"));
    CLICK(item("edit_save"));
    QTRY_VERIFY(!object("edit_entry_dialog"));
    QVERIFY(FileJob::wait_for_all());
    QVERIFY(read_bytes(dir.file("datenbank.csv")).endsWith(";Frau;Eva\tx;Koch;Ring;5;Quorndel;00000\r\n"));

    // The double click hands the resident over to the record screen: Anna,
    // the oldest row, with her one code.
    LogWatch::instance().mark();
    QTest::mouseDClick(m_window, Qt::LeftButton, {}, centre(row(3)));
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
    CLICK(item("sidebar_statistik_screen"));
    QTRY_COMPARE(sm->current(), QString("statistik_screen"));
    QVERIFY(FileJob::wait_for_all());
    QTRY_VERIFY(item("month_row_März") && item("month_row_März")->isVisible());
    settle();
    QCOMPARE(item("month_table")->mapToScene(QPointF(0, 0)).x(), 72.0);
    QCOMPARE(item("month_row_März")->property("countText").toString(), QString("1"));
    QCOMPARE(item("month_row_Insgesamt")->property("countText").toString(), QString("1"));
    CLICK(item("sidebar_main_screen"));
    QTRY_COMPARE(sm->current(), QString("main_screen"));
    QVERIFY(FileJob::wait_for_all());
    QTRY_COMPARE(row_count(), 4);

    sm->set_window(nullptr);
}

void TestOverviewUi::the_list_follows_the_search_fields()
{
    ScratchDir dir;
    LoginApp app;
    QQmlApplicationEngine engine;
    open_overview(dir, app, engine, kRegister, QSize(1280, 800));
    if (QTest::currentTestFailed())
        return;
    SharedScreenManager *sm = SharedScreenManager::instance();
    auto *screen = qobject_cast<MainScreen *>(sm->get_screen("main_screen"));
    QVERIFY(screen);
    // The screen's title is its own; the window keeps the program's name.
    QCOMPARE(screen->title(), QString("Devivorod Pellvik - Übersicht"));
    QCOMPARE(m_window->title(), QString("Devivorod Pellvik"));
    QCOMPARE(shown_uuids(), (QStringList{"c3", "b2", "a1"}));
    LogWatch::instance().mark();

    CLICK(item("search_Nachname"));
    type_text(m_window, "meier");
    QTRY_COMPARE(shown_uuids(), (QStringList{"a1", "b2"}));

    // An add while the field holds "meier": the new row shows when it
    // matches, in file order.
    CLICK(item("add_button"));
    QTRY_VERIFY(opened("add_entry_dialog"));
    CLICK(item("add_Anrede"));
    for (const char *text : {"Frau", "Eva", "Neumeier", "Ring", "5"}) {
        type_text(m_window, text);
        QTest::keyClick(m_window, Qt::Key_Tab);
    }
    CLICK(item("add_save"));
    QTRY_VERIFY(!object("add_entry_dialog"));
    QVERIFY(FileJob::wait_for_all());
    QTRY_COMPARE(row_count(), 3);
    const QString eva = card(2)->get_selected_data_uuid();
    QCOMPARE(card(2)->labels().value(2), QString("Neumeier"));
    QCOMPARE(shown_uuids(), (QStringList{"a1", "b2", eva}));

    // An edit that takes Bernd out of the search.
    CLICK(row(1), Qt::RightButton);
    QTRY_VERIFY(opened("row_menu"));
    CLICK(item("row_menu_edit"));
    QTRY_VERIFY(opened("edit_entry_dialog"));
    QCOMPARE(item("edit_Nachname")->property("text").toString(), QString("Obermeier"));
    CLICK(item("edit_Nachname"));
    retype_text(m_window, "Ober");
    CLICK(item("edit_save"));
    QTRY_VERIFY(!object("edit_entry_dialog"));
    QVERIFY(FileJob::wait_for_all());
    QTRY_COMPARE(shown_uuids(), (QStringList{"a1", eva}));

    // The reload of the next entry, with a row another workstation added.
    database_file::append(dir.file("datenbank.csv"), {"d4", "Herr", "Dirk", "Meiering", "Weg", "1", "Ort", "2"});
    CLICK(item("sidebar_statistik_screen"));
    QTRY_COMPARE(sm->current(), QString("statistik_screen"));
    QVERIFY(FileJob::wait_for_all());
    settle();
    CLICK(item("sidebar_main_screen"));
    QTRY_COMPARE(sm->current(), QString("main_screen"));
    QVERIFY(FileJob::wait_for_all());
    settle();
    QTRY_COMPARE(shown_uuids(), (QStringList{"a1", eva, "d4"}));
    QCOMPARE(item("search_Nachname")->property("text").toString(), QString("meier"));
    QCOMPARE(m_window->title(), QString("Devivorod Pellvik"));

    // The field cleared: every row, newest first.
    CLICK(item("search_Nachname"));
    QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(m_window, Qt::Key_Backspace);
    QTRY_COMPARE(shown_uuids(), (QStringList{"d4", eva, "c3", "b2", "a1"}));
    QCOMPARE(LogWatch::instance().records(), QStringList());
    sm->set_window(nullptr);
}

void TestOverviewUi::row_values_stand_under_their_search_fields_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1024 x 700") << QSize(1024, 700);
    QTest::newRow("1920 x 1080") << QSize(1920, 1080);
}

void TestOverviewUi::row_values_stand_under_their_search_fields()
{
    QFETCH(QSize, size);

    ScratchDir dir;
    LoginApp app;
    QQmlApplicationEngine engine;
    // A short row (three values), newest, and one with a ninth field.
    open_overview(dir, app, engine, kRegister + "n9;Herr;Nils;Neun;Weg;9;Ort;09;Notiz\r\n" + "s6;Frau;Kurz;Zeile\r\n",
                  size);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE(shown_uuids(), (QStringList{"s6", "n9", "c3", "b2", "a1"}));

    const QStringList columns = RV::column_names();
    for (int r = 0; r < row_count(); ++r) {
        for (int c = 0; c < columns.size(); ++c) {
            QList<QObject *> found;
            find_all(row(r), QString("row_value_%1").arg(c), found);
            QCOMPARE(found.size(), 1);
            auto *value = qobject_cast<QQuickItem *>(found.first());
            QQuickItem *field = item(qPrintable("search_" + columns[c]));
            QVERIFY(value && field);
            // The value's text starts where the field's text starts.
            const qreal value_x = value->mapToScene(QPointF(value->property("leftPadding").toReal(), 0)).x();
            const qreal field_x = field->mapToScene(QPointF(field->property("leftPadding").toReal(), 0)).x();
            QVERIFY2(qAbs(value_x - field_x) < 0.5,
                     qPrintable(QString("row %1, %2: %3 against %4").arg(r).arg(columns[c]).arg(value_x).arg(field_x)));
            QCOMPARE(value->width(), field->width());
        }
    }
    // The short row's values in their own columns, empty where it has none.
    QStringList short_row;
    QStringList ninth;
    for (int c = 0; c < columns.size(); ++c) {
        QList<QObject *> found;
        find_all(row(0), QString("row_value_%1").arg(c), found);
        short_row.append(found.value(0)->property("text").toString());
        found.clear();
        find_all(row(1), QString("row_value_%1").arg(c), found);
        ninth.append(found.value(0)->property("text").toString());
    }
    QCOMPARE(short_row, (QStringList{"Frau", "Kurz", "Zeile", "", "", "", ""}));
    QCOMPARE(ninth, (QStringList{"Herr", "Nils", "Neun", "Weg", "9", "Ort", "09"}));
    SharedScreenManager::instance()->set_window(nullptr);
}

void TestOverviewUi::statistics_scroll_in_a_short_window()
{
    ScratchDir dir;
    LoginApp app;
    QQmlApplicationEngine engine;
    open_overview(dir, app, engine, kRegister, QSize(1024, 560));
    if (QTest::currentTestFailed())
        return;
    SharedScreenManager *sm = SharedScreenManager::instance();
    CLICK(item("sidebar_statistik_screen"));
    QTRY_COMPARE(sm->current(), QString("statistik_screen"));
    QVERIFY(FileJob::wait_for_all());
    settle();
    QTRY_VERIFY(item("month_row_Insgesamt") && item("month_row_Insgesamt")->isVisible());
    QQuickItem *scroller = item("month_table_scroll");
    QVERIFY(scroller);
    const auto bottom_in_view = [&](const char *name) {
        QQuickItem *month = item(name);
        return month->mapToItem(scroller, QPointF(0, month->height())).y() <= scroller->height() + 0.5;
    };
    QVERIFY(!bottom_in_view("month_row_Insgesamt"));

    // The wheel brings the last rows into view.
    for (int notch = 0; notch < 40 && !bottom_in_view("month_row_Insgesamt"); ++notch) {
        wheel(scroller);
        QTest::qWait(50);
    }
    QVERIFY(bottom_in_view("month_row_Insgesamt"));
    QVERIFY(bottom_in_view("month_row_Dezember") && bottom_in_view("month_row_November"));
    sm->set_window(nullptr);
}

void TestOverviewUi::add_waits_for_another_workstations_lock()
{
    ScratchDir dir;
    dir.link_res();
    write_bytes(dir.file("datenbank.csv"), kRegister);
    write_bytes(dir.file("qrcodes.csv"), "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n");
    write_bytes(dir.file("config.ini"), config_ini("http://127.0.0.1:1", "datenbank.csv"));
    // Long enough to see the wait, and to act during it.
    LockedFile::set_lock_wait(2000ms);

    LoginApp app;
    QQmlApplicationEngine engine;
    open_window(app, engine);
    if (QTest::currentTestFailed())
        return;
    SharedScreenManager *sm = SharedScreenManager::instance();
    app.initialize_other_screens();  // what a sign-in does
    sm->set_current("main_screen");
    m_window->resize(1280, 800);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QVERIFY(FileJob::wait_for_all());
    QTRY_COMPARE(row_count(), 3);
    settle();
    LogWatch::instance().mark();

    auto *screen = qobject_cast<MainScreen *>(sm->get_screen("main_screen"));
    QVERIFY(screen);
    QSignalSpy popups(screen, &MainScreen::popupOpened);
    CLICK(item("add_button"));
    QTRY_VERIFY(opened("add_entry_dialog"));
    QCOMPARE(popups.count(), 1);
    const QPointer<FileJob> job = popups.at(0).at(0).value<AddEntryPopup *>()->job();
    CLICK(item("add_Anrede"));
    for (const char *text : {"Frau", "Eva", "Koch", "Ring", "5"}) {
        type_text(m_window, text);
        QTest::keyClick(m_window, Qt::Key_Tab);
    }

    // The frames the window shows while the save waits.
    int frames_while_waiting = 0;
    connect(m_window, &QQuickWindow::frameSwapped, this, [&frames_while_waiting, job] {
        if (job && job->waiting())
            ++frames_while_waiting;
    });

    LockHolderProcess other(dir.file("datenbank.csv"));
    QVERIFY(other.locked());
    QQuickItem *save = item_in("add_entry_dialog", "add_save");
    QQuickItem *cancel = item_in("add_entry_dialog", "add_cancel");
    QQuickItem *busy = item_in("add_entry_dialog", "file_job_busy");
    QQuickItem *waiting = item_in("add_entry_dialog", "file_job_waiting");
    QVERIFY(save && cancel && busy && waiting);
    QVERIFY(save->isEnabled() && !busy->isVisible() && !waiting->isVisible());
    CLICK(save);

    // The save runs: the buttons are off, the busy indicator turns, and once
    // the wait lasts the line about the other workstation shows.
    QTRY_VERIFY(!save->isEnabled());
    QVERIFY(!cancel->isEnabled());
    QVERIFY(job->running());
    QVERIFY(busy->isVisible());
    QVERIFY(busy->property("running").toBool());
    QTRY_VERIFY(waiting->isVisible());
    QVERIFY(job->waiting());
    QVERIFY(!m_window->grabWindow().isNull());

    // A click outside the dialog during the wait leaves it open.
    QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY2(job->waiting(), "the click came after the wait");
    QVERIFY(opened("add_entry_dialog"));

    // The wait ends without the lock: the file-locked dialog, above the add
    // dialog, and neither closed by the click made before.
    QTRY_VERIFY_WITH_TIMEOUT(opened("file_locked_dialog"), 10000);
    QVERIFY(!job->running() && !job->waiting());
    QVERIFY(!waiting->isVisible() && !busy->isVisible());
    QTest::qWait(300);
    QVERIFY(opened("file_locked_dialog"));
    QVERIFY(opened("add_entry_dialog"));
    QVERIFY(save->isEnabled());
    QVERIFY2(frames_while_waiting >= 2, qPrintable(QString::number(frames_while_waiting)));
    QCOMPARE(read_bytes(dir.file("datenbank.csv")), kRegister);
    QCOMPARE(row_count(), 3);

    // The other workstation is done: the retry appends the row, once.
    other.release();
    CLICK(item("file_locked_retry"));
    QTRY_VERIFY(!object("file_locked_dialog"));
    QTRY_VERIFY(!object("add_entry_dialog"));
    QVERIFY(FileJob::wait_for_all());
    QTRY_COMPARE(row_count(), 4);
    const QByteArray bytes = read_bytes(dir.file("datenbank.csv"));
    QVERIFY(bytes.startsWith(kRegister));
    const QString added = QString::fromUtf8(bytes.mid(kRegister.size()));
    QVERIFY2(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"
                                ";Frau;Eva;Koch;Ring;5;Quorndel;00000\r\n$")
                     .match(added)
                     .hasMatch(),
             qPrintable(added));
    QCOMPARE(row(0)->findChild<QObject *>()->property("fields").toStringList().value(2), QString("Eva"));
    QCOMPARE(LogWatch::instance().records(), QStringList());
    sm->set_window(nullptr);
}

QTEST_MAIN(TestOverviewUi)
#include "test_overview_ui.moc"
