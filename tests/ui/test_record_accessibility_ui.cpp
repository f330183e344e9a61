// What a screen reader gets of the record screen: every control on screen
// named, with the screen alone and with each of its dialogs open; the tick
// boxes and the creation's options as check boxes; a code read as the code.

#include "core/file_job.h"
#include "core/locked_file.h"
#include "data/database_file.h"
#include "record/datensatz_screen.h"
#include "record/qr_card.h"
#include "shell/icons.h"
#include "support/accessibility.h"
#include "support/config_ini.h"
#include "support/log_watch.h"
#include "support/record_screen_ui.h"
#include "support/sample_resident.h"
#include "support/scratch_dir.h"

#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// References the statically linked QML plugin by name, so the linker keeps it and the module's
// types can be found when the window loads its QML.
Q_IMPORT_QML_PLUGIN(DashboardPlugin)

using namespace std::chrono_literals;

namespace {

// The two CSV names match the files that init() writes into the scratch directory; change one and
// the other must follow.
const QByteArray kConfig = config_ini("http://127.0.0.1:9", "db.csv", "qr.csv", "[USER]\n");
const QByteArray kHeader = "UUID;Anrede;Vorname;Nachname;Strasse;Hausnummer;Ort;Postleitzahl\r\n";
const QString kCode = "0b9e4a2c-7d1f-4e3a-8b6c-000000000000";
const QString kUsedCode = "0b9e4a2c-7d1f-4e3a-8b6c-000000000001";
// Both codes belong to Anna and share the issue date. The first is unused, with a phrase in place
// of its use date and the status "gültig"; the second has a real use date and "verwendet". Between
// them they cover both looks of a card.
const QByteArray kCodes = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n" + kCode.toUtf8() + ';'
                          + kAnna.toUtf8() + ";2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;gültig;Ede\r\n"
                          + kUsedCode.toUtf8() + ';' + kAnna.toUtf8()
                          + ";2024-07-29T08:15:30.123Z;2024-08-01T10:00:00.000Z;verwendet;Anwohner persönlich\r\n";

// The card in sight that shows `code`.
QQuickItem *card_of(QQuickWindow *window, const QString &code)
{
    // Walks the items below the window's content item. An item without a "card" property gives an
    // invalid QVariant, which the cast turns into a null pointer, so it is passed over before
    // code_text() is called. Hidden cards don't count.
    for (QQuickItem *each : items_under(window->contentItem())) {
        const auto *card = qvariant_cast<QRCard *>(each->property("card"));
        if (card && each->isVisible() && card->code_text() == code)
            return each;
    }
    // Null is an ordinary answer while the cards are still being built; init() polls on it.
    return nullptr;
}

}  // namespace

// QTest runs init() and cleanup() around each test function and each data row, so a row starts
// with a fresh directory and window, Anna's record shown and her codes loaded. What one row opens
// or ticks can't reach the next.
class TestRecordAccessibilityUi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void every_control_is_named_data();
    void every_control_is_named();
    void cards_read_as_they_show();
    void creation_options_are_check_boxes();

private:
    // Searches again on each call, so a QTRY_ macro around it can wait for an item that is created
    // later, such as create_option2 once its dialog opens.
    QQuickItem *item(const QString &name) const { return m_ui.find(name); }

    // Declared before m_ui, so it is destroyed after it: the directory outlasts the window that
    // works on its files.
    std::unique_ptr<ScratchDir> m_dir;
    RecordScreenWindow m_ui;
};

void TestRecordAccessibilityUi::initTestCase()
{
    LogWatch::instance();
    // The style has to be set before any QML that uses Qt Quick Controls is loaded; later calls
    // have no effect.
    QQuickStyle::setStyle("Material");
    Icons::load_font();
    LockedFile::set_lock_wait(200ms);
}

void TestRecordAccessibilityUi::init()
{
    fail_on_any_warning();  // QML's warnings too, from the window's start on
    m_dir = std::make_unique<ScratchDir>();
    m_dir->link_res();
    write_bytes(m_dir->file("config.ini"), kConfig);
    write_bytes(m_dir->file("db.csv"), kHeader + kAnnaRow);
    write_bytes(m_dir->file("qr.csv"), kCodes);
    m_ui.open();
    // A failed check inside open() returns from open() alone. Without this test init() would go on
    // to use a window that may not be there.
    if (QTest::currentTestFailed())
        return;
    m_ui.show_record(anna());
    // Waits for the card of the last row in qr.csv, so the tests can look for either card without
    // waiting themselves.
    QTRY_VERIFY(card_of(m_ui.window(), kUsedCode));
}

void TestRecordAccessibilityUi::cleanup()
{
    // The window goes first, while its files still exist.
    m_ui.close();
    m_dir.reset();
}

// "state" picks the branch that opens something, "dialog" the popup to wait for. The row
// "creation2" expects the same dialog as "creation", since it differs just in the option ticked
// inside it.
void TestRecordAccessibilityUi::every_control_is_named_data()
{
    QTest::addColumn<QString>("state");  // what is open over the record screen
    QTest::addColumn<QString>("dialog");  // the dialog found open; empty: none

    QTest::newRow("the screen with codes") << "screen" << QString();
    QTest::newRow("details edit") << "edit" << QString();
    QTest::newRow("creation") << "creation" << "create_qr_dialog";
    QTest::newRow("creation, alternative picker") << "creation2" << "create_qr_dialog";
    QTest::newRow("picker") << "picker" << "picker_dialog";
    QTest::newRow("PDF Optionen") << "pdf" << "pdf_options_dialog";
    QTest::newRow("error dialog") << "error" << "error_dialog";
    QTest::newRow("alert") << "alert" << "alert_dialog";
    QTest::newRow("file-locked") << "locked" << "file_locked_dialog";
}

void TestRecordAccessibilityUi::every_control_is_named()
{
    QFETCH(QString, state);
    QFETCH(QString, dialog);

    DatensatzScreen *screen = m_ui.screen();
    // The state "screen" matches no branch and leaves the record as init() showed it.
    if (state == "edit") {
        m_ui.click(item("edit_data_button"));
        QTRY_VERIFY(item("detail_field_0")->isVisible());
        QVERIFY(item("save_button")->isVisible());
    } else if (state.startsWith("creation")) {
        // Serves both creation rows, as "creation2" starts with "creation" too. That row goes on
        // to tick the second option and waits until the name field is enabled, so the field is
        // examined in its usable state.
        m_ui.click(item("create_qr_button"));
        if (state == "creation2") {
            QTRY_VERIFY(item("create_option2"));
            m_ui.click(item("create_option2"));
            QTRY_VERIFY(item("create_name_field")->isEnabled());
        }
    } else if (state == "picker") {
        m_ui.click(item_named(card_of(m_ui.window(), kCode), "qr_card_edit_button"));
    } else if (state == "pdf") {
        m_ui.click(item_named(card_of(m_ui.window(), kCode), "qr_card_check"));
        // The tick must have reached the list before the button is clicked: with nothing selected
        // the same button opens the error dialog, as the "error" row does on purpose.
        QTRY_COMPARE(screen->qr_rv()->selected_codes(), QStringList{kCode});
        m_ui.click(item("generate_pdf_button"));
    } else if (state == "error") {
        m_ui.click(item("generate_pdf_button"));  // nothing ticked
    } else if (state == "alert") {
        screen->show_alert_dialog("Zweite Meldung");
    } else if (state == "locked") {
        // Calls the dialog up directly, so no lock has to be held on the file.
        screen->qr_rv()->show_retry_dialog("load_qr_data");
    }
    if (!dialog.isEmpty())
        QTRY_VERIFY(open_popup(m_ui.window(), dialog));
    // Lets running file jobs finish first, so that the controls are examined on a screen that no
    // job is about to change.
    QVERIFY(FileJob::wait_for_all());
    QTest::qWait(50);  // laid out

    const QStringList unnamed = unnamed_controls(m_ui.window());
    // The message lists the unnamed controls one per line, so a single run shows what is missing
    // in that state.
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join('\n')));
}

void TestRecordAccessibilityUi::cards_read_as_they_show()
{
    for (const QString &code : {kCode, kUsedCode}) {
        QQuickItem *card = card_of(m_ui.window(), code);
        QVERIFY(card);
        // The code itself, without the marks that only steer its line breaks.
        QQuickItem *label = item_named(card, "qr_card_code");
        QVERIFY(label->property("text").toString() != code);
        QCOMPARE(accessible_name(label), code);
        QQuickItem *tick = item_named(card, "qr_card_check");
        QCOMPARE(accessible_role(tick), QAccessible::CheckBox);
        QCOMPARE(accessible_name(tick), QString("QR-Code auswählen"));
        QCOMPARE(accessible_name(item_named(card, "qr_card_edit_button")), QString("Abholer bearbeiten"));

        // The two dates say which is which; the date texts stay as they are.
        QStringList captions;
        // Hidden captions are left out, so the comparison below covers what is in sight: the same
        // two captions on the used and the unused card.
        for (QQuickItem *caption : items_named(card, "qr_card_caption")) {
            if (caption->isVisible())
                captions.append(accessible_name(caption));
        }
        QCOMPARE(captions, (QStringList{"Ausgestellt", "Verwendet"}));
        const QList<QQuickItem *> labels = items_named(card, "qr_card_label");
        // The first label holds the issue date: 2024-07-29T08:15:30.123Z becomes date and time to
        // the second, with no shift of the hour. The used card gives the same text, although its
        // use date is 2024-08-01.
        QCOMPARE(labels[0]->property("text").toString(), QString("Datum:\u00a02024-07-29 Uhrzeit:\u00a008:15:30"));

        // A used code's status stands in a filled chip, with its word.
        const bool used = code == kUsedCode;
        QCOMPARE(labels[2]->property("text").toString(), used ? QString("verwendet") : QString("gültig"));
        // The chip is looked up on both cards: it exists on the unused one as well, but hidden.
        QCOMPARE(item_named(labels[2], "qr_card_used_chip")->isVisible(), used);
        QCOMPARE(accessible_name(labels[2]), labels[2]->property("text").toString());
    }
}

void TestRecordAccessibilityUi::creation_options_are_check_boxes()
{
    m_ui.click(item("create_qr_button"));
    QTRY_VERIFY(open_popup(m_ui.window(), "create_qr_dialog"));
    // Pairs the object name that finds an option with the text a screen reader should give for it.
    const QList<QPair<QString, QString>> options = {{"create_option1", "Anwohner persönlich"},
                                                    {"create_option2", "Alternativer Abholer"}};
    for (const auto &[name, text] : options) {
        QQuickItem *option = item(name);
        QVERIFY(option && option->isVisible());
        QCOMPARE(accessible_role(option), QAccessible::CheckBox);
        QCOMPARE(accessible_name(option), text);
    }
    QCOMPARE(accessible_name(item("create_name_field")), QString("Name des alternativen Abholers"));

    // The screen reader hears the tick change.
    QAccessibleInterface *second = QAccessible::queryAccessibleInterface(item("create_option2"));
    // The second option starts unticked, so the check after the click proves a change. The
    // interface is fetched once, and state() asks it for the present state at each call.
    QVERIFY(!second->state().checked);
    m_ui.click(item("create_option2"));
    QTRY_VERIFY(second->state().checked);
    QVERIFY(second->state().checkable);
}

// QTEST_MAIN supplies main() with an application object and runs the private slots. The .moc file
// is included below because the Q_OBJECT class is declared in a .cpp file; without it the class's
// meta-object code would be undefined at link time.
QTEST_MAIN(TestRecordAccessibilityUi)
#include "test_record_accessibility_ui.moc"
