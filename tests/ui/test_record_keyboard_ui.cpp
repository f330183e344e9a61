// The record screen from the keyboard alone: Tab through the screen and each
// dialog in reading order with the focus in sight, Escape as "Abbrechen",
// Enter in a field as the dialog's main action, the ticks by Space.

#include "core/file_job.h"
#include "core/locked_file.h"
#include "data/database_file.h"
#include "record/datensatz_screen.h"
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

Q_IMPORT_QML_PLUGIN(DashboardPlugin)

using namespace std::chrono_literals;

namespace {

const QByteArray kConfig = config_ini("http://127.0.0.1:9", "db.csv", "qr.csv", "[USER]\n");

// Listed in Tab order. The tests put the focus on the first entry and expect the rest from mid(1)
// on.
const QStringList kTopBar = {"back_button", "edit_data_button", "generate_pdf_button", "create_qr_button",
                             "refresh_qr_button"};

}  // namespace

// Most tests follow one pattern: focus() puts the keyboard at a known place, a key opens or ticks
// something, and tab_through() records where Tab leads from there. Starting points are set
// explicitly, since a preceding click or dialog would leave the focus somewhere else.
class TestRecordKeyboardUi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void tab_goes_through_the_screen_in_reading_order_data();
    void tab_goes_through_the_screen_in_reading_order();
    void dialogs_take_tab_and_escape_data();
    void dialogs_take_tab_and_escape();
    void enter_in_a_field_saves_data();
    void enter_in_a_field_saves();
    void space_ticks_a_code();

private:
    QQuickItem *item(const QString &name) const { return m_ui.find(name); }
    // The focus on `name`, as a Tab would put it there.
    void focus(const QString &name);
    // The object names the focus visits on `count` presses of Tab, each
    // checked to show its focus.
    QStringList tab_through(int count);
    // Whether the focused item shows its focus: a control's focus from the
    // keyboard (visualFocus), a text field's outline and cursor.
    static bool focus_shown(QQuickItem *item);

    std::unique_ptr<ScratchDir> m_dir;
    RecordScreenWindow m_ui;
};

void TestRecordKeyboardUi::initTestCase()
{
    LogWatch::instance();
    QQuickStyle::setStyle("Material");
    Icons::load_font();
    LockedFile::set_lock_wait(200ms);
}

void TestRecordKeyboardUi::init()
{
    fail_on_any_warning();  // QML's warnings too, from the window's start on
    m_dir = std::make_unique<ScratchDir>();
    m_dir->link_res();
    write_bytes(m_dir->file("config.ini"), kConfig);
    write_bytes(m_dir->file("db.csv"), kRegisterHeader + kAnnaRow);
    // The rows' order in the file gives the order of the cards: index 0 with "Ede" comes first,
    // index 1 second. The expected Tab orders and selections rest on this.
    write_bytes(m_dir->file("qr.csv"), kQrHeader + annas_code_row(0, "Ede") + annas_code_row(1, "Anwohner persönlich"));
    m_ui.open();
    if (QTest::currentTestFailed())
        return;
    m_ui.show_record(anna());
    QTRY_VERIFY(item("qr_card_1"));
    // Set once the record and both cards are up, so the start is behind it when a test later
    // compares the log's records with an empty list.
    LogWatch::instance().mark();
}

void TestRecordKeyboardUi::cleanup()
{
    m_ui.close();
    m_dir.reset();
}

// A failed check in here returns to the caller, which carries on; the failure is still recorded
// for the test.
void TestRecordKeyboardUi::focus(const QString &name)
{
    QQuickItem *target = item(name);
    QVERIFY2(target, qPrintable(name));
    // The screen gives its first control the focus when shown; given again,
    // the focus would keep the reason it came with.
    if (target->hasActiveFocus())
        target->setFocus(false);
    // The reason matters: Qt Quick Controls set visualFocus when the focus comes from the
    // keyboard. With another reason focus_shown() would call a correctly focused button unmarked.
    target->forceActiveFocus(Qt::TabFocusReason);
    QTRY_VERIFY(target->hasActiveFocus());
}

bool TestRecordKeyboardUi::focus_shown(QQuickItem *item)
{
    // An item without the property, such as a text field, gives an invalid QVariant; for it,
    // having the active focus is enough.
    const QVariant visual = item->property("visualFocus");
    return visual.isValid() ? visual.toBool() : item->hasActiveFocus();
}

// Faults are written into the returned names instead of failing here, so the caller's comparison
// shows them in place, for example "save_button (focus not shown)". A count of 0 presses nothing
// and returns an empty list, which suits the dialogs with a single button.
QStringList TestRecordKeyboardUi::tab_through(int count)
{
    QStringList visited;
    for (int i = 0; i < count; ++i) {
        m_ui.key(Qt::Key_Tab);
        QQuickItem *now = m_ui.focused();
        // If the focus is lost the list ends early and is shorter than the expected order, so the
        // comparison fails.
        if (!now)
            break;
        visited.append(now->objectName());
        // In sight: the style's own focus, or the outline of an own background.
        if (!focus_shown(now))
            visited.last() += " (focus not shown)";
        // Not every control has such an outline; one without it has to pass the focus test above
        // alone.
        QQuickItem *frame = item_named(now, "focus_frame");
        if (frame && !frame->isVisible())
            visited.last() += " (outline not drawn)";
    }
    return visited;
}

void TestRecordKeyboardUi::tab_goes_through_the_screen_in_reading_order_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QStringList>("order");  // after the back button

    // Two cards with two stops each: the tick box, then the pencil.
    const QStringList cards = {"qr_card_check", "qr_card_edit_button", "qr_card_check", "qr_card_edit_button"};
    QStringList details;
    for (int i = 0; i < 7; ++i)
        details.append("detail_field_" + QString::number(i));
    QTest::newRow("view mode") << false << kTopBar.mid(1) + cards;
    // Edit mode puts the seven fields and the two buttons between the top bar and the cards: 4 + 7
    // + 2 + 4 = 17 stops, against 4 + 4 = 8 in view mode.
    QTest::newRow("edit mode") << true << kTopBar.mid(1) + details + QStringList{"cancel_button", "save_button"} + cards;
}

void TestRecordKeyboardUi::tab_goes_through_the_screen_in_reading_order()
{
    QFETCH(bool, editing);
    QFETCH(QStringList, order);

    if (editing) {
        m_ui.click(item("edit_data_button"));
        QTRY_VERIFY(item("detail_field_0")->isVisible());
    }
    // After the click on the edit button the focus could be elsewhere, so the round starts from a
    // fixed place.
    focus("back_button");
    QVERIFY(item_named(item("back_button"), "focus_frame")->isVisible());
    // Presses Tab exactly as often as there are expected names; one control too many or too few
    // shifts the names and shows up in the comparison.
    QCOMPARE(tab_through(int(order.size())), order);
}

void TestRecordKeyboardUi::dialogs_take_tab_and_escape_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("first");       // where the focus is when it opens
    QTest::addColumn<QStringList>("order");   // Tab from there

    QTest::newRow("Optionen auswählen") << "create_qr_dialog" << "create_option1"
                                        << QStringList{"create_option2", "create_cancel", "create_confirm"};
    QTest::newRow("PDF Optionen") << "pdf_options_dialog" << "pdf_print"
                                  << QStringList{"pdf_email", "pdf_save", "pdf_cancel"};
    QTest::newRow("Abholer bearbeiten") << "picker_dialog" << "picker_name_field"
                                        << QStringList{"picker_cancel", "picker_save"};
    // Two buttons and two presses: the second leads back to the retry button, which shows that Tab
    // goes round inside the dialog and doesn't leave it for the screen behind.
    QTest::newRow("Datei gesperrt") << "file_locked_dialog" << "locked_retry_button"
                                    << QStringList{"locked_cancel_button", "locked_retry_button"};
    // With one button there is nowhere for Tab to go, so the order is empty and just the first
    // focus is checked.
    QTest::newRow("Fehlende Daten") << "alert_dialog" << "alert_ok_button" << QStringList();
    QTest::newRow("Fehler") << "error_dialog" << "error_ok_button" << QStringList();
}

void TestRecordKeyboardUi::dialogs_take_tab_and_escape()
{
    QFETCH(QString, dialog);
    QFETCH(QString, first);
    QFETCH(QStringList, order);

    DatensatzScreen *screen = m_ui.screen();
    // Taken before anything is opened, for the check after Escape that the file is byte for byte
    // the same.
    const QByteArray codes_before = read_bytes(m_dir->file("qr.csv"));
    // Opened from the keyboard where a key opens it.
    if (dialog == "create_qr_dialog") {
        focus("create_qr_button");
        m_ui.key(Qt::Key_Return);
    } else if (dialog == "pdf_options_dialog") {
        focus("qr_card_check");
        m_ui.key(Qt::Key_Space);
        // The selection has to be in place before the PDF button is pressed, or the error dialog
        // would open instead.
        QTRY_COMPARE(screen->qr_rv()->selected_codes(), QStringList{annas_code(0)});
        focus("generate_pdf_button");
        m_ui.key(Qt::Key_Space);
    } else if (dialog == "picker_dialog") {
        focus("qr_card_edit_button");
        m_ui.key(Qt::Key_Space);
    } else if (dialog == "file_locked_dialog") {
        screen->qr_rv()->show_retry_dialog("load_qr_data");
    } else if (dialog == "alert_dialog") {
        screen->show_alert_dialog("Eine Meldung");
    } else if (dialog == "error_dialog") {
        focus("generate_pdf_button");
        m_ui.key(Qt::Key_Return);  // nothing ticked
    }
    QTRY_VERIFY(open_popup(m_ui.window(), dialog));
    QVERIFY(FileJob::wait_for_all());
    // The focus may arrive a little after the popup opens, so this waits for it and guards against
    // a moment with no focused item.
    QTRY_VERIFY(m_ui.focused() && m_ui.focused()->objectName() == first);
    QVERIFY(focus_shown(m_ui.focused()));
    // The right object name is not enough: the focused item must belong to this very dialog.
    QCOMPARE(popup_of(m_ui.focused()), open_popup(m_ui.window(), dialog));
    QCOMPARE(tab_through(int(order.size())), order);

    // The focus is now on the last stop of the Tab round, for example picker_save. Escape has to
    // cancel from there as well.
    m_ui.key(Qt::Key_Escape);
    QTRY_VERIFY(!open_popup(m_ui.window(), dialog));
    QVERIFY(FileJob::wait_for_all());
    QTest::qWait(50);
    // Asked again after the jobs and a short pause, in case the dialog came back once it had
    // closed.
    QCOMPARE(open_popups(m_ui.window(), dialog).size(), 0);
    QCOMPARE(read_bytes(m_dir->file("qr.csv")), codes_before);  // nothing saved
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

void TestRecordKeyboardUi::enter_in_a_field_saves_data()
{
    QTest::addColumn<bool>("picker");  // the picker dialog's field, else a details field

    QTest::newRow("details edit") << false;
    QTest::newRow("Abholer bearbeiten") << true;
}

void TestRecordKeyboardUi::enter_in_a_field_saves()
{
    QFETCH(bool, picker);

    if (picker) {
        focus("qr_card_edit_button");
        m_ui.key(Qt::Key_Space);
        QTRY_VERIFY(open_popup(m_ui.window(), "picker_dialog"));
        QVERIFY(FileJob::wait_for_all());
        // Typing must wait for this: the keys go to the window and end up in whatever has the
        // focus.
        QTRY_VERIFY(item("picker_name_field")->hasActiveFocus());
    } else {
        focus("edit_data_button");
        m_ui.key(Qt::Key_Space);
        QTRY_VERIFY(item("detail_field_1")->isVisible());
        focus("detail_field_1");
    }
    // Moves the cursor to the end, so "Ede" becomes "Ede Maria" and "Anna" becomes "Anna Maria".
    m_ui.key(Qt::Key_End);
    for (const char c : QByteArray(" Maria"))
        QTest::keyClick(m_ui.window(), c);
    m_ui.key(Qt::Key_Return);
    QVERIFY(FileJob::wait_for_all());

    if (picker) {
        QTRY_VERIFY(!open_popup(m_ui.window(), "picker_dialog"));
        // Only the first row may differ, and the saved file has plain line feeds where init()
        // wrote carriage returns as well. The second row proves that the other code was left
        // alone.
        QCOMPARE(read_bytes(m_dir->file("qr.csv")),
                 QByteArray(kQrHeader + annas_code_row(0, "Ede Maria") + annas_code_row(1, "Anwohner persönlich")).replace("\r\n", "\n"));
    } else {
        QTRY_VERIFY(!m_ui.screen()->edit_mode());
        // No quotes are expected here, since the new name contains no separator.
        QCOMPARE(read_bytes(m_dir->file("db.csv")), kRegisterHeader + QByteArray(kAnnaRow).replace(";Anna;", ";Anna Maria;"));
    }
}

void TestRecordKeyboardUi::space_ticks_a_code()
{
    QRRecycleView *list = m_ui.screen()->qr_rv();
    focus("edit_data_button");
    // From the edit button the four presses pass the PDF, creation and refresh buttons and end on
    // the first card's tick box, which is index 3 of the list.
    const QStringList visited = tab_through(4);
    QCOMPARE(visited.mid(3), QStringList{"qr_card_check"});  // the first card's
    m_ui.key(Qt::Key_Space);
    QTRY_COMPARE(list->selected_codes(), QStringList{annas_code(0)});
    QVERIFY(m_ui.focused()->property("checked").toBool());
    // The first press goes to the first card's pencil, the second to the next card's tick box.
    tab_through(2);  // the second card's box
    m_ui.key(Qt::Key_Space);
    QTRY_COMPARE(list->selected_codes(), (QStringList{annas_code(0), annas_code(1)}));
    // The same key on the same box takes the tick away again; the first card's code must stay
    // selected.
    m_ui.key(Qt::Key_Space);
    QTRY_COMPARE(list->selected_codes(), QStringList{annas_code(0)});
    QVERIFY(!m_ui.focused()->property("checked").toBool());
}

QTEST_MAIN(TestRecordKeyboardUi)
#include "test_record_keyboard_ui.moc"
