// The QR code creation in the window, driven as a person does: the button,
// the options dialog with mouse and keyboard, its alerts on screen, the busy
// button while the service answers, and the new card at the end of the
// list, scrolled into sight.

#include "core/file_job.h"
#include "core/locked_file.h"
#include "core/token_file.h"
#include "data/database_file.h"
#include "main/login_app.h"
#include "record/datensatz_screen.h"
#include "service/standin_session.h"
#include "shell/icons.h"
#include "support/accessibility.h"
#include "support/config_ini.h"
#include "support/log_watch.h"
#include "support/record_screen_ui.h"
#include "support/sample_resident.h"
#include "support/scratch_dir.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QPointer>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(DashboardPlugin)

using namespace std::chrono_literals;

namespace {

const QByteArray kHeader = "UUID;Anrede;Vorname;Nachname;Strasse;Hausnummer;Ort;Postleitzahl\r\n";
// Two codes of Anna's, ending in 0 and 1, which become qr_card_0 and qr_card_1; a code created on
// top of them is therefore qr_card_2.
const QByteArray kQrCodes = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n"
                            "0b9e4a2c-7d1f-4e3a-8b6c-000000000000;" + kAnna.toUtf8()
                            + ";2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;g\xc3\xbcltig;Ede\r\n"
                              "0b9e4a2c-7d1f-4e3a-8b6c-000000000001;" + kAnna.toUtf8()
                            + ";2024-07-30T08:15:30.123Z;kein Aktualisierungsdatum;g\xc3\xbcltig;Ede\r\n";
const QString kCreatedAt = "2024-09-02T07:45:12.345Z";
const QString kPicker = "Jörg Wendt";

QByteArray config_for(const QString &url)
{
    return config_ini(url, "db.csv", "qr.csv", "[USER]\n");
}

}  // namespace

class TestCreationUi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void create_a_code_for_an_alternative_picker();
    void scrolls_to_the_new_code();
    void a_missing_choice_shows_its_alert_data();
    void a_missing_choice_shows_its_alert();

private:
    // Searches the item tree anew on each call and gives null when nothing has that name, so it
    // can be polled inside QTRY_VERIFY and also used to prove that an item is absent.
    QQuickItem *item(const QString &name) const { return items_named(m_window->contentItem(), name).value(0); }
    void click(QQuickItem *target);
    void show_anna();
    // Opens "Optionen auswählen"; the dialog.
    QObject *open_creation_dialog();

    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<standin::Service> m_service;
    RecordScreenWindow m_ui;
    // Both pointers are borrowed from m_ui in init() and are never deleted here.
    QQuickWindow *m_window = nullptr;
    DatensatzScreen *m_screen = nullptr;
};

void TestCreationUi::initTestCase()
{
    LogWatch::instance();
    QQuickStyle::setStyle("Material");
    Icons::load_font();
    LockedFile::set_lock_wait(200ms);
}

// Runs before each test and each data row. The token, the config with the service's URL and both
// data files must be in place before the window opens.
void TestCreationUi::init()
{
    fail_on_any_warning();  // QML's warnings too, from the window's start on
    m_dir = std::make_unique<ScratchDir>();
    m_dir->link_res();
    m_service = std::make_unique<standin::Service>();
    const QString token = standin_session::start_with_anna(*m_service);
    QVERIFY(!token.isEmpty());
    token_file::write(token);
    write_bytes(m_dir->file("config.ini"), config_for(standin_session::url(*m_service)));
    write_bytes(m_dir->file("db.csv"), kHeader + kAnnaRow);
    write_bytes(m_dir->file("qr.csv"), kQrCodes);
    // Forgets the requests recorded during the setup, so that the tests can count just the ones
    // that follow.
    m_service->clear_requests();

    m_ui.open();
    // A failed check inside open() returns only from open(), so the failure has to be asked for
    // here before the window is used.
    if (QTest::currentTestFailed())
        return;
    m_window = m_ui.window();
    m_screen = m_ui.screen();
    LogWatch::instance().mark();
}

void TestCreationUi::cleanup()
{
    // The window goes first, while the service and the folder it works with still exist.
    m_ui.close();
    m_service.reset();
    m_dir.reset();
}

void TestCreationUi::click(QQuickItem *target)
{
    QVERIFY(target);
    // Mouse events need window coordinates, so the item's own centre is mapped to the scene at the
    // moment of the click. An item that is still sliding would be missed.
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

void TestCreationUi::show_anna()
{
    m_ui.show_record(anna());
}

QObject *TestCreationUi::open_creation_dialog()
{
    click(item("create_qr_button"));
    // QTRY_COMPARE contains a plain return, which a function returning a pointer does not allow;
    // the lambda takes it. After a failure the code below still runs, so the result needs a check
    // before use.
    [&] { QTRY_COMPARE(open_popups(m_window, "create_qr_dialog").size(), 1); }();
    return open_popup(m_window, "create_qr_dialog");
}

void TestCreationUi::create_a_code_for_an_alternative_picker()
{
    // The service takes a while to answer.
    const QByteArray answer = R"({"data":{"id":12,"attributes":{"QRCode":"x","Status":"g\u00fcltig","createdAt":")"
                              + kCreatedAt.toUtf8() + R"("}},"meta":{}})";
    // The delayed answer leaves time to see the busy state. Its QRCode "x" differs from the code
    // that is sent, so the checks below also show which of the two ends up in the file.
    m_service->script("POST", "/api/qr-codes", {200, answer.toStdString(), "application/json", 3000});

    QVERIFY(QMetaObject::invokeMethod(m_screen, "update_details", Q_ARG(database_file::Record, anna())));
    QVERIFY(FileJob::wait_for_all());
    SharedScreenManager::instance()->set_current("datensatz_screen");
    QTRY_VERIFY(item("qr_card_1"));
    QVERIFY(!item("qr_card_2"));
    QTest::qWait(300);  // the slide, 250 ms
    QQuickItem *button = item("create_qr_button");
    QVERIFY(button && button->isVisible() && button->isEnabled());
    QVERIFY(!item("create_qr_button_busy")->isVisible());

    click(button);
    QTRY_COMPARE(open_popups(m_window, "create_qr_dialog").size(), 1);
    // The QPointer turns null when the dialog is destroyed, which the end of the test waits for.
    QPointer<QObject> dialog = open_popups(m_window, "create_qr_dialog")[0];
    QCOMPARE(dialog->property("title").toString(), QString("Optionen auswählen"));
    QQuickItem *field = item("create_name_field");
    QVERIFY(field && !field->isEnabled());  // until option 2 is chosen

    click(item("create_option2"));
    QTRY_VERIFY(item("create_option2")->property("checked").toBool());
    QVERIFY(!item("create_option1")->property("checked").toBool());
    QTRY_VERIFY(field->isEnabled());
    click(field);
    QTRY_VERIFY(field->hasActiveFocus());
    // Typed key by key; the umlaut as a German keyboard sends it.
    QTest::keyClick(m_window, 'J');
    QTest::sendKeyEvent(QTest::Click, m_window, Qt::Key_Odiaeresis, QString("ö"), Qt::NoModifier);
    for (const char c : QByteArray("rg Wendt"))
        QTest::keyClick(m_window, c);
    QTRY_COMPARE(field->property("text").toString(), kPicker);

    click(item("create_confirm"));
    QTRY_COMPARE(open_popups(m_window, "create_qr_dialog").size(), 0);
    // Busy while the request runs.
    QTRY_VERIFY(item("create_qr_button_busy")->isVisible());
    QVERIFY(!button->isEnabled());
    QVERIFY(m_screen->creation()->busy());

    // The limit is far above the service's delay, so a slow machine does not fail the test.
    QTRY_VERIFY_WITH_TIMEOUT(!m_screen->creation()->busy(), 30000);
    QVERIFY(FileJob::wait_for_all());  // the list's reload
    QTRY_VERIFY(button->isEnabled());
    QVERIFY(!item("create_qr_button_busy")->isVisible());

    QCOMPARE(m_service->requests().size(), size_t(1));
    // The code is generated anew for each creation, so the expected value is read from the request
    // body at data.QRCode.
    const QString code = QJsonDocument::fromJson(QByteArray::fromStdString(m_service->requests()[0].body))
                                 .object().value("data").toObject().value("QRCode").toString();
    QVERIFY(!code.isEmpty());
    // The whole file is compared: the old rows unchanged, then exactly one row with the sent code,
    // Anna as owner, the service's createdAt and the typed picker.
    QCOMPARE(read_bytes(m_dir->file("qr.csv")),
             kQrCodes + (code + ';' + kAnna + ';' + kCreatedAt + ";kein Aktualisierungsdatum;gültig;" + kPicker
                         + "\r\n").toUtf8());

    // The new card, last, with the picker's name.
    QRRecycleView *list = m_screen->qr_rv();
    QCOMPARE(list->rowCount(), 3);
    QCOMPARE(list->index(2).data(QRRecycleView::CodeRole).toString(), code);
    QTRY_VERIFY(item("qr_card_2"));
    QVERIFY(!item("qr_card_3"));
    QStringList labels;
    for (QQuickItem *label : items_named(item("qr_card_2"), "qr_card_label"))
        labels.append(label->property("text").toString());
    QVERIFY2(labels.contains(kPicker), qPrintable(labels.join(" | ")));
    QCOMPARE(open_popups(m_window, "alert_dialog").size(), 0);
    QCOMPARE(LogWatch::instance().records(), QStringList());

    // The closed dialog is gone; its state stays until the next opening
    // replaces it.
    QTRY_VERIFY(!dialog);
    QCOMPARE(m_screen->findChildren<QrCodeCreationDialog *>().size(), 1);
}

void TestCreationUi::scrolls_to_the_new_code()
{
    // More codes than the list shows: the new one is appended below them.
    QByteArray codes = kQrCodes;
    // n runs from 2 to 29 and is padded to 12 digits, so 2 gives 000000000002. With the two rows
    // of kQrCodes that makes 30 codes, cards 0 to 29.
    for (int n = 2; n < 30; ++n)
        codes += QStringLiteral("0b9e4a2c-7d1f-4e3a-8b6c-%1;%2;2024-07-30T08:15:30.123Z;kein Aktualisierungsdatum;"
                                "gültig;Ede\r\n")
                         .arg(n, 12, 10, QChar('0'))
                         .arg(kAnna)
                         .toUtf8();
    write_bytes(m_dir->file("qr.csv"), codes);
    const QByteArray answer = R"({"data":{"attributes":{"createdAt":")" + kCreatedAt.toUtf8() + R"("}}})";
    m_service->script("POST", "/api/qr-codes", {200, answer.toStdString(), "application/json", 0});
    show_anna();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY(item("qr_card_0"));
    // The list creates cards only near its visible part, so a card far below does not exist yet.
    QVERIFY(!item("qr_card_29"));  // below the fold

    open_creation_dialog();
    click(item("create_option1"));
    QTRY_VERIFY(item("create_option1")->property("checked").toBool());
    click(item("create_confirm"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_screen->creation()->busy(), 30000);
    QVERIFY(FileJob::wait_for_all());

    QCOMPARE(m_screen->qr_rv()->rowCount(), 31);
    QQuickItem *list = item("qr_list");
    QQuickItem *card = nullptr;
    // The assignment is repeated on each poll, so card ends up pointing to the item that exists
    // once the list has scrolled. Index 30 is the 31st row, the new one.
    QTRY_VERIFY((card = item("qr_card_30")) && card->isVisible());
    const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    const QRectF at = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
    // The card has to lie completely within the list's area; one cut off at the edge fails, and
    // the message gives both vertical ranges.
    QVERIFY2(shown.contains(at), qPrintable(QString("card at %1..%2, list %3..%4")
                                                    .arg(at.top()).arg(at.bottom()).arg(shown.top()).arg(shown.bottom())));
}

void TestCreationUi::a_missing_choice_shows_its_alert_data()
{
    QTest::addColumn<int>("option");      // the option chosen; 0: none
    QTest::addColumn<QString>("name");    // typed into the name field
    QTest::addColumn<bool>("by_enter");   // Enter in the name field, else a click on "Erstellen"
    QTest::addColumn<int>("close_key");   // how the alert is closed; 0: a click on its "OK"
    QTest::addColumn<QString>("message");

    const QString no_option = "Bitte wählen Sie eine Option aus.";
    const QString no_name = "Bitte geben Sie den Namen des alternativen Abholers ein.";
    QTest::newRow("no option, OK") << 0 << QString() << false << 0 << no_option;
    QTest::newRow("no option, Escape") << 0 << QString() << false << int(Qt::Key_Escape) << no_option;
    // Three spaces count as no name and give the same alert as the empty field in the next row.
    QTest::newRow("blank name, Enter") << 2 << QString("   ") << true << int(Qt::Key_Return) << no_name;
    QTest::newRow("blank name by click, Space") << 2 << QString() << false << int(Qt::Key_Space) << no_name;
}

void TestCreationUi::a_missing_choice_shows_its_alert()
{
    QFETCH(int, option);
    QFETCH(QString, name);
    QFETCH(bool, by_enter);
    QFETCH(int, close_key);
    QFETCH(QString, message);

    show_anna();
    if (QTest::currentTestFailed())
        return;
    QPointer<QObject> dialog = open_creation_dialog();
    QVERIFY(dialog);
    QQuickItem *field = item("create_name_field");
    // With option 0 nothing is chosen and the name field is left alone, so the confirming click
    // meets an untouched dialog.
    if (option) {
        click(item("create_option" + QString::number(option)));
        QTRY_VERIFY(field->isEnabled());
        click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        for (const QChar c : name)
            QTest::keyClick(m_window, c.toLatin1());
    }
    if (by_enter)
        QTest::keyClick(m_window, Qt::Key_Return);
    else
        click(item("create_confirm"));

    // On screen, above the creation dialog, with its text.
    QTRY_COMPARE(open_popups(m_window, "alert_dialog").size(), 1);
    QObject *alert = open_popup(m_window, "alert_dialog");
    QCOMPARE(alert->property("title").toString(), QString("Fehlende Daten"));
    QQuickItem *text = item("alert_text");
    QVERIFY(text && text->isVisible());
    QCOMPARE(text->property("text").toString(), message);
    QCOMPARE(accessible_name(text), message);
    QQuickItem *ok = item("alert_ok_button");
    QTRY_VERIFY(ok->hasActiveFocus());  // Enter or Space closes it
    // visualFocus is set only for focus given with a keyboard reason, so the button shows its
    // focus mark even when the alert was caused by a mouse click.
    QVERIFY(ok->property("visualFocus").toBool());

    if (close_key)
        QTest::keyClick(m_window, Qt::Key(close_key));
    else
        click(ok);
    QTRY_COMPARE(open_popups(m_window, "alert_dialog").size(), 0);
    // The choice is still there to be mended; nothing went to the service.
    QCOMPARE(open_popups(m_window, "create_qr_dialog").size(), 1);
    QCOMPARE(item("create_option2")->property("checked").toBool(), option == 2);
    // The text is kept as typed: the three spaces are still there, not trimmed away.
    QCOMPARE(field->property("text").toString(), name);
    QVERIFY(m_service->requests().empty());
    QVERIFY(!m_screen->creation()->busy());
}

QTEST_MAIN(TestCreationUi)
#include "test_creation_ui.moc"
