// The record screen in the window, driven as a person does: the handover,
// editing and saving with mouse and keyboard, the dialogs, the ticks while
// scrolling, and the way back.

#include "core/file_job.h"
#include "core/locked_file.h"
#include "main/login_app.h"
#include "data/database_file.h"
#include "record/datensatz_screen.h"
#include "record/qr_card.h"
#include "shell/icons.h"
#include "support/lock_holder_process.h"
#include "support/log_watch.h"
#include "support/scratch_dir.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(DashboardPlugin)

using namespace std::chrono_literals;

namespace {

const QString kAnna = "3f2b8c1e-5a4d-4e7b-9c2a-1d6e8f0a2b34";
const QByteArray kConfig = "[API]\nurl = http://127.0.0.1:9\n\n[PROXY]\nhttp = \nhttps = \n\n"
                           "[DATABASE]\npath_database = db.csv\npath_qrcodes = qr.csv\n\n[USER]\n";
const QByteArray kHeader = "UUID;Anrede;Vorname;Nachname;Strasse;Hausnummer;Ort;Postleitzahl\r\n";
const QByteArray kAnnaRow = kAnna.toUtf8() + ";Frau;Anna;Schneider;Lindenweg;12;Quorndel;04711\r\n";
const QByteArray kQrHeader = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n";

QString code(int n) { return QStringLiteral("0b9e4a2c-7d1f-4e3a-8b6c-%1").arg(n, 12, 10, QChar('0')); }

QByteArray codes_of_anna(int count)
{
    QByteArray out = kQrHeader;
    for (int n = 0; n < count; ++n)
        out += (code(n) + ';' + kAnna + ";2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;gültig;"
                + (n == 1 ? "Müller, Hans" : "Anwohner persönlich") + "\r\n")
                       .toUtf8();
    // Another resident's code never shows.
    out += "ffffffff-7d1f-4e3a-8b6c-000000000000;8a1d2c3b-4e5f-4a6b-8c7d-9e0f1a2b3c4d;t;u;s;p\r\n";
    return out;
}

database_file::Record anna()
{
    return {{"UUID", kAnna},        {"Anrede", "Frau"}, {"Vorname", "Anna"},    {"Nachname", "Schneider"},
            {"Strasse", "Lindenweg"}, {"Hausnummer", "12"}, {"Ort", "Quorndel"}, {"Postleitzahl", "04711"}};
}

class Overview : public Screen {
public:
    Overview() : Screen("main_screen", QUrl()) {}
};

// Every item under `root` in the item tree, in order: the cards and rows
// that views create are items without a QObject parent.
QList<QQuickItem *> items_under(QQuickItem *root)
{
    QList<QQuickItem *> out;
    for (QQuickItem *child : root->childItems()) {
        out.append(child);
        out += items_under(child);
    }
    return out;
}

QList<QQuickItem *> items_named(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> out;
    for (QQuickItem *each : items_under(root)) {
        if (each->objectName() == name)
            out.append(each);
    }
    return out;
}

// The open dialogs of that name, oldest first.
QList<QObject *> open_popups(QQuickWindow *window, const QString &name)
{
    QList<QObject *> open;
    for (QQuickItem *each : items_under(window->contentItem())) {
        QObject *popup = each->parent();
        if (popup && popup->inherits("QQuickPopup") && popup->objectName() == name
            && popup->property("opened").toBool() && !open.contains(popup))
            open.append(popup);
    }
    return open;
}

}  // namespace

class TestRecordUi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void shows_the_resident_and_the_codes();
    void edit_and_save_with_mouse_and_keyboard();
    void alert_dialogs_stack_and_close_only_by_ok();
    void locked_dialog_retries_and_stays_open();
    void ticks_stay_with_their_codes_while_scrolling();
    void back_button_shows_the_overview();

private:
    void show_anna();
    QQuickItem *item(const QString &name) const;
    QList<QQuickItem *> cards_in_sight() const;
    void click(QQuickItem *item);
    void click_at(QPointF scene_pos);

    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<LoginApp> m_app;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    DatensatzScreen *m_screen = nullptr;
};

void TestRecordUi::initTestCase()
{
    LogWatch::instance();
    QQuickStyle::setStyle("Material");
    Icons::load_font();
    LockedFile::set_lock_wait(200ms);
}

void TestRecordUi::init()
{
    m_dir = std::make_unique<ScratchDir>();
    m_dir->link_res();
    write_bytes(m_dir->file("config.ini"), kConfig);
    write_bytes(m_dir->file("db.csv"), kHeader + kAnnaRow);
    write_bytes(m_dir->file("qr.csv"), codes_of_anna(3));

    m_app = std::make_unique<LoginApp>();
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->setInitialProperties({{"app", QVariant::fromValue(m_app.get())}});
    m_engine->load(Screen::module_view("main/Main.qml"));
    QCOMPARE(m_engine->rootObjects().size(), 1);
    m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
    QVERIFY(m_window);
    SharedScreenManager *sm = SharedScreenManager::instance();
    sm->set_window(m_window);
    m_app->build();
    sm->add_screen(new Overview());
    m_screen = new DatensatzScreen();
    sm->add_screen(m_screen);
    QVERIFY(FileJob::wait_for_all());  // the screen's first loads
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    LogWatch::instance().mark();
    QTest::failOnWarning(QRegularExpression(".*"));  // no QML warning either
}

void TestRecordUi::cleanup()
{
    QVERIFY(FileJob::wait_for_all());  // none outlives its folder
    SharedScreenManager::instance()->set_window(nullptr);
    m_engine.reset();
    SharedScreenManager::instance()->clear();
    m_app.reset();
    m_dir.reset();
}

void TestRecordUi::show_anna()
{
    // What the overview's double click does.
    QVERIFY(QMetaObject::invokeMethod(m_screen, "update_details", Q_ARG(database_file::Record, anna())));
    QVERIFY(FileJob::wait_for_all());  // the codes' load
    SharedScreenManager::instance()->set_current("datensatz_screen");
    QTRY_VERIFY(item("detail_label_0") && item("detail_label_0")->isVisible());
    QTest::qWait(300);  // the slide, 250 ms
    QTRY_COMPARE(item("top_bar")->mapToScene({0, 0}).x(), 0.0);
}

QQuickItem *TestRecordUi::item(const QString &name) const
{
    return items_named(m_window->contentItem(), name).value(0);
}

QList<QQuickItem *> TestRecordUi::cards_in_sight() const
{
    QList<QQuickItem *> cards;
    for (QQuickItem *each : items_under(item("qr_list"))) {
        if (each->isVisible() && each->objectName().startsWith("qr_card_") && each->property("card").isValid())
            cards.append(each);
    }
    return cards;
}

void TestRecordUi::click(QQuickItem *target)
{
    QVERIFY(target);
    click_at(target->mapToScene(QPointF(target->width() / 2, target->height() / 2)));
}

void TestRecordUi::click_at(QPointF scene_pos)
{
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, scene_pos.toPoint());
}

void TestRecordUi::shows_the_resident_and_the_codes()
{
    show_anna();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(item("detail_label_0")->property("text").toString(), QString("Anrede:"));
    QCOMPARE(item("detail_value_1")->property("text").toString(), QString("Anna"));
    QCOMPARE(item("detail_label_6")->property("text").toString(), QString("Postleitzahl:"));
    QVERIFY(!item("detail_label_7"));
    for (QQuickItem *each : items_under(m_window->contentItem())) {
        if (each->isVisible())
            QVERIFY(!each->property("text").toString().contains(kAnna));  // the UUIDs never show
    }

    QTRY_VERIFY(item("qr_card_2"));
    QVERIFY(!item("qr_card_3"));
    QQuickItem *card = item("qr_card_1");
    QCOMPARE(card->height(), 120.0);
    QQuickItem *row = items_named(card, "qr_card_row").value(0);
    QStringList shown;
    for (QQuickItem *child : row->childItems()) {
        if (child->isVisible() && child->width() > 0)
            shown.append(child->objectName());
    }
    QCOMPARE(shown, (QStringList{"qr_card_check", "qr_card_image", "qr_card_code", "qr_card_label",
                                 "qr_card_label", "qr_card_label", "qr_card_label", "qr_card_edit_button"}));
    QList<QQuickItem *> labels;
    for (QQuickItem *child : row->childItems()) {
        if (child->objectName() == "qr_card_label")
            labels.append(child);
    }
    QCOMPARE(labels[0]->property("text").toString(), QString("Datum: 2024-07-29 Uhrzeit: 08:15:30"));
    QCOMPARE(labels[3]->property("text").toString(), QString("Müller, Hans"));
    QQuickItem *image = items_named(card, "qr_card_image").value(0);
    QTRY_COMPARE(image->property("status").toInt(), 1);  // Image.Ready
    QCOMPARE(image->size(), QSizeF(100, 100));
    QCOMPARE(image->property("sourceSize").toSize(), QSize(370, 370));
    for (const char *name : {"back_button", "edit_data_button", "generate_pdf_button", "create_qr_button",
                             "refresh_qr_button"})
        QVERIFY2(item(name) && item(name)->isVisible(), name);
    QCOMPARE(item("right_buttons")->mapToScene({560, 0}).x(), qreal(m_window->width()));
}

void TestRecordUi::edit_and_save_with_mouse_and_keyboard()
{
    show_anna();
    if (QTest::currentTestFailed())
        return;
    click(item("edit_data_button"));
    QQuickItem *field = item("detail_field_1");
    QTRY_VERIFY(field->isVisible());
    QVERIFY(!item("detail_value_1")->isVisible());
    QCOMPARE(field->property("text").toString(), QString("Anna"));

    click(field);
    QTRY_VERIFY(field->hasActiveFocus());
    QTest::keyClick(m_window, Qt::Key_End);
    for (const char c : QByteArray(" Maria; jun."))
        QTest::keyClick(m_window, c);
    click(item("save_button"));
    QVERIFY(FileJob::wait_for_all());

    // The grid is built anew in view mode.
    QTRY_VERIFY(!m_screen->edit_mode());
    QTRY_VERIFY(item("detail_value_1") && item("detail_value_1")->isVisible());
    QVERIFY(!item("detail_field_1")->isVisible());
    QCOMPARE(item("detail_value_1")->property("text").toString(), QString("Anna Maria; jun."));
    QCOMPARE(read_bytes(m_dir->file("db.csv")),
             kHeader + QByteArray(kAnnaRow).replace(";Anna;", ";\"Anna Maria; jun.\";"));
}

void TestRecordUi::alert_dialogs_stack_and_close_only_by_ok()
{
    show_anna();
    if (QTest::currentTestFailed())
        return;
    const QString first = "Die Datenbankdatei G:/datenbank.csv wurde nicht gefunden. "
                          "Die Änderungen wurden nicht gespeichert.";
    m_screen->show_alert_dialog(first);
    m_screen->show_alert_dialog("Zweite Meldung");
    QTRY_COMPARE(open_popups(m_window, "alert_dialog").size(), 2);
    QObject *second = open_popups(m_window, "alert_dialog").value(1);
    QCOMPARE(second->property("title").toString(), QString("Fehlende Daten"));
    QCOMPARE(second->property("width").toReal(), m_window->width() * 0.4);

    click_at({5, qreal(m_window->height() - 5)});  // outside
    QTest::qWait(50);
    QCOMPARE(open_popups(m_window, "alert_dialog").size(), 2);

    // Both sit in the middle: the click meets the later one's "OK".
    QQuickItem *ok = nullptr;
    for (QQuickItem *each : items_named(m_window->contentItem(), "alert_ok_button")) {
        if (each->isVisible())
            ok = each;
    }
    click(ok);
    QTRY_COMPARE(open_popups(m_window, "alert_dialog").size(), 1);
    QCOMPARE(open_popups(m_window, "alert_dialog")[0]->property("text").toString(), first);
}

void TestRecordUi::locked_dialog_retries_and_stays_open()
{
    show_anna();
    if (QTest::currentTestFailed())
        return;
    {
        LockHolderProcess other(m_dir->file("qr.csv"));
        QVERIFY(other.locked());
        m_screen->qr_rv()->load_qr_data();
        QTRY_COMPARE(open_popups(m_window, "file_locked_dialog").size(), 1);
    }
    QObject *dialog = open_popups(m_window, "file_locked_dialog")[0];
    QCOMPARE(dialog->property("title").toString(), QString("Datei gesperrt"));
    write_bytes(m_dir->file("qr.csv"), codes_of_anna(4));

    click(item("locked_retry_button"));
    QVERIFY(FileJob::wait_for_all());
    QTRY_VERIFY(item("qr_card_3"));  // reloaded behind the dialog
    QTest::qWait(50);
    QCOMPARE(open_popups(m_window, "file_locked_dialog").size(), 1);

    click_at({5, qreal(m_window->height() - 5)});  // a click outside closes it
    QTRY_COMPARE(open_popups(m_window, "file_locked_dialog").size(), 0);
}

void TestRecordUi::ticks_stay_with_their_codes_while_scrolling()
{
    write_bytes(m_dir->file("qr.csv"), codes_of_anna(40));
    show_anna();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY(item("qr_card_0"));
    click(items_named(item("qr_card_0"), "qr_card_check").value(0));
    QCOMPARE(m_screen->qr_rv()->selected_codes(), QStringList{code(0)});
    QVERIFY(cards_in_sight().size() < 40);  // only the cards on screen are built

    QQuickItem *list = item("qr_list");
    for (const qreal y : {2000.0, 4000.0, 0.0}) {
        list->setProperty("contentY", y);
        QTest::qWait(50);
        for (QQuickItem *view : cards_in_sight()) {
            const auto *card = qvariant_cast<QRCard *>(view->property("card"));
            const bool ticked = card->fields().value(0) == code(0);
            QCOMPARE(card->is_selected(), ticked);
            QCOMPARE(items_named(view, "qr_card_check").value(0)->property("checked").toBool(), ticked);
        }
    }
    QTRY_VERIFY(item("qr_card_0"));
    QVERIFY(items_named(item("qr_card_0"), "qr_card_check").value(0)->property("checked").toBool());
    QCOMPARE(m_screen->qr_rv()->selected_codes(), QStringList{code(0)});
}

void TestRecordUi::back_button_shows_the_overview()
{
    show_anna();
    if (QTest::currentTestFailed())
        return;
    click(item("back_button"));
    QCOMPARE(SharedScreenManager::instance()->current(), QString("main_screen"));
    QCOMPARE(SharedScreenManager::instance()->transition_direction(), QString("left"));
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

QTEST_MAIN(TestRecordUi)
#include "test_record_ui.moc"
