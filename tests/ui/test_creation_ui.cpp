// The QR code creation in the window, driven as a person does: the button,
// the options dialog with mouse and keyboard, the busy button while the
// service answers, and the new card at the end of the list.

#include "core/file_job.h"
#include "core/locked_file.h"
#include "core/token_file.h"
#include "data/database_file.h"
#include "main/login_app.h"
#include "record/datensatz_screen.h"
#include "service/standin_session.h"
#include "shell/icons.h"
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

// Keeps the statically linked QML plugin in the program, so that the window's QML module can be
// found at run time.
Q_IMPORT_QML_PLUGIN(DashboardPlugin)

using namespace std::chrono_literals;

namespace {

const QByteArray kHeader = "UUID;Anrede;Vorname;Nachname;Strasse;Hausnummer;Ort;Postleitzahl\r\n";
// Two codes of the same owner, so the created one must become the third row and card index 2. The
// \xc3\xbc bytes are the UTF-8 form of ü and match what toUtf8() yields in the comparison at the
// end.
const QByteArray kQrCodes = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n"
                            "0b9e4a2c-7d1f-4e3a-8b6c-000000000000;" + kAnna.toUtf8()
                            + ";2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;g\xc3\xbcltig;Ede\r\n"
                              "0b9e4a2c-7d1f-4e3a-8b6c-000000000001;" + kAnna.toUtf8()
                            + ";2024-07-30T08:15:30.123Z;kein Aktualisierungsdatum;g\xc3\xbcltig;Ede\r\n";
// Sent by the scripted answer as createdAt and expected again in the Ausgestellt column of the new
// row.
const QString kCreatedAt = "2024-09-02T07:45:12.345Z";
const QString kPicker = "Jörg Wendt";

// A function rather than a constant, because the service's URL is known only once it has been
// started.
QByteArray config_for(const QString &url)
{
    return config_ini(url, "db.csv", "qr.csv", "[USER]\n");
}

// The warnings (QML's among them) since the test began; the whole flow runs
// before they are checked.
QStringList s_warnings;
QtMessageHandler s_previous_handler = nullptr;

// A message handler is a plain function and can't capture anything, hence the two variables above
// it. Warnings and worse are kept; every message is still passed on to the handler that was
// installed before, so test output is not lost.
void note_warning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        s_warnings.append(message);
    if (s_previous_handler)
        s_previous_handler(type, context, message);
}

}  // namespace

class TestCreationUi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void create_a_code_for_an_alternative_picker();

private:
    // Returns the first match, or null when there is none, because value(0) on an empty list gives
    // a default value. The test uses this to check that a card does not exist.
    QQuickItem *item(const QString &name) const { return items_named(m_window->contentItem(), name).value(0); }
    void click(QQuickItem *target);

    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<standin::Service> m_service;
    RecordScreenWindow m_ui;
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

void TestCreationUi::init()
{
    m_dir = std::make_unique<ScratchDir>();
    m_dir->link_res();
    m_service = std::make_unique<standin::Service>();
    // The service has to run before config.ini is written, since the file needs its URL. An empty
    // token means the start failed.
    const QString token = standin_session::start_with_anna(*m_service);
    QVERIFY(!token.isEmpty());
    token_file::write(token);
    write_bytes(m_dir->file("config.ini"), config_for(standin_session::url(*m_service)));
    write_bytes(m_dir->file("db.csv"), kHeader + kAnnaRow);
    write_bytes(m_dir->file("qr.csv"), kQrCodes);
    // Drops the requests made while setting up, so that the test can expect exactly one at the
    // end.
    m_service->clear_requests();

    m_ui.open();
    // open() can fail inside its own checks without stopping init(), so the result is looked at
    // before the window is used.
    if (QTest::currentTestFailed())
        return;
    m_window = m_ui.window();
    m_screen = m_ui.screen();
    LogWatch::instance().mark();
    // The list outlives a single test, so it is emptied before the handler starts to fill it.
    s_warnings.clear();
    s_previous_handler = qInstallMessageHandler(note_warning);
}

void TestCreationUi::cleanup()
{
    // If init() stopped before installing the handler, the saved pointer is still null, and Qt
    // goes back to its default handler.
    qInstallMessageHandler(s_previous_handler);
    // The window goes before the service and the folder it works with.
    m_ui.close();
    m_service.reset();
    m_dir.reset();
}

// Works in scene coordinates: an item 40 by 20 at (100, 50) is clicked at (120, 60). A null target
// fails the test but returns only from here.
void TestCreationUi::click(QQuickItem *target)
{
    QVERIFY(target);
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

void TestCreationUi::create_a_code_for_an_alternative_picker()
{
    // The service takes a while to answer.
    const QByteArray answer = R"({"data":{"id":12,"attributes":{"QRCode":"x","Status":"g\u00fcltig","createdAt":")"
                              + kCreatedAt.toUtf8() + R"("}},"meta":{}})";
    // The 3000 ms delay keeps the request running long enough for the busy button to be seen.
    m_service->script("POST", "/api/qr-codes", {200, answer.toStdString(), "application/json", 3000});

    // invokeMethod() finds the method by name at run time and returns false if the name or
    // argument type doesn't match, so the result is checked.
    QVERIFY(QMetaObject::invokeMethod(m_screen, "update_details", Q_ARG(database_file::Record, anna())));
    QVERIFY(FileJob::wait_for_all());
    SharedScreenManager::instance()->set_current("datensatz_screen");
    QTRY_VERIFY(item("qr_card_1"));
    // With qr_card_1 present and qr_card_2 absent, the list shows just the two codes from the
    // file.
    QVERIFY(!item("qr_card_2"));
    QTest::qWait(300);  // the slide, 250 ms
    QQuickItem *button = item("create_qr_button");
    QVERIFY(button && button->isVisible() && button->isEnabled());
    QVERIFY(!item("create_qr_button_busy")->isVisible());

    click(button);
    QTRY_COMPARE(open_popups(m_window, "create_qr_dialog").size(), 1);
    // Watches for the dialog's deletion, which is checked at the very end.
    QPointer<QObject> dialog = open_popups(m_window, "create_qr_dialog")[0];
    QCOMPARE(dialog->property("title").toString(), QString("Optionen auswählen"));
    QQuickItem *field = item("create_name_field");
    QVERIFY(field && !field->isEnabled());  // until option 2 is chosen

    click(item("create_option2"));
    QTRY_VERIFY(item("create_option2")->property("checked").toBool());
    QVERIFY(!item("create_option1")->property("checked").toBool());
    QTRY_VERIFY(field->isEnabled());
    click(field);
    // Key events go to the item with focus, so typing earlier could lose the first letters.
    QTRY_VERIFY(field->hasActiveFocus());
    // Typed key by key; the umlaut as a German keyboard sends it.
    QTest::keyClick(m_window, 'J');
    // keyClick() with a char covers plain ASCII only, so the ö is sent as a key together with its
    // text. 'J', 'ö' and "rg Wendt" add up to kPicker.
    QTest::sendKeyEvent(QTest::Click, m_window, Qt::Key_Odiaeresis, QString("ö"), Qt::NoModifier);
    for (const char c : QByteArray("rg Wendt"))
        QTest::keyClick(m_window, c);
    QTRY_COMPARE(field->property("text").toString(), kPicker);

    click(item("create_confirm"));
    // The dialog closes on confirming and doesn't wait for the answer, which is still on its way
    // when the busy state is checked.
    QTRY_COMPARE(open_popups(m_window, "create_qr_dialog").size(), 0);
    // Busy while the request runs.
    QTRY_VERIFY(item("create_qr_button_busy")->isVisible());
    QVERIFY(!button->isEnabled());
    QVERIFY(m_screen->creation()->busy());

    // QTRY_VERIFY gives up after 5 seconds by default, too close to the 3-second answer on a slow
    // machine.
    QTRY_VERIFY_WITH_TIMEOUT(!m_screen->creation()->busy(), 30000);
    QVERIFY(FileJob::wait_for_all());  // the list's reload
    QTRY_VERIFY(button->isEnabled());
    QVERIFY(!item("create_qr_button_busy")->isVisible());

    QCOMPARE(m_service->requests().size(), size_t(1));
    // The code is not known beforehand, so it is read from the request the program sent, and that
    // value must turn up in the file and in the list.
    const QString code = QJsonDocument::fromJson(QByteArray::fromStdString(m_service->requests()[0].body))
                                 .object().value("data").toObject().value("QRCode").toString();
    QVERIFY(!code.isEmpty());
    // Compares the whole file: the old rows must be unchanged byte for byte, with one row ending
    // in CRLF added after them.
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
    // The card's labels are searched as a set, so their order on the card doesn't matter.
    for (QQuickItem *label : items_named(item("qr_card_2"), "qr_card_label"))
        labels.append(label->property("text").toString());
    QVERIFY2(labels.contains(kPicker), qPrintable(labels.join(" | ")));
    QCOMPARE(open_popups(m_window, "alert_dialog").size(), 0);
    QCOMPARE(LogWatch::instance().records(), QStringList());

    QVERIFY2(s_warnings.isEmpty(), qPrintable(s_warnings.join('\n')));  // no QML warning either
    // The closed dialog is gone; its state stays until the next opening
    // replaces it.
    QTRY_VERIFY(!dialog);
    QCOMPARE(m_screen->findChildren<QrCodeCreationDialog *>().size(), 1);
}

QTEST_MAIN(TestCreationUi)
#include "test_creation_ui.moc"
