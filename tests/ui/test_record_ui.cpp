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
#include "support/accessibility.h"
#include "support/config_ini.h"
#include "support/lock_holder_process.h"
#include "support/log_watch.h"
#include "support/record_screen_ui.h"
#include "support/sample_resident.h"
#include "support/scratch_dir.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QWheelEvent>
#include <QtQml/qqmlextensionplugin.h>

// Refers to the statically linked plugin of the QML module; without such a reference the linker
// may drop it and the engine would not find the module's types.
Q_IMPORT_QML_PLUGIN(DashboardPlugin)

using namespace std::chrono_literals;

namespace {

// The two CSV names have to stay the same as those init() writes into the scratch folder.
const QByteArray kConfig = config_ini("http://127.0.0.1:9", "db.csv", "qr.csv", "[USER]\n");
// The order of the columns is the order of the values in kBenRow and of the entries in ben(). A
// column added here has to be added there too.
const QByteArray kHeader = "UUID;Anrede;Vorname;Nachname;Strasse;Hausnummer;Ort;Postleitzahl\r\n";
const QString kBen = "8a1d2c3b-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
const QString kBensCode = "ffffffff-7d1f-4e3a-8b6c-000000000000";
const QByteArray kBenRow = kBen.toUtf8() + ";Herr;Ben;Meier;Am Hang;3;Quorndel;04712\r\n";
const QByteArray kQrHeader = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n";

// Pads `n` with zeros to twelve decimal digits, so code(3) ends in 000000000003. Different numbers
// give different codes, and none equals kBensCode, whose first group differs.
QString code(int n) { return QStringLiteral("0b9e4a2c-7d1f-4e3a-8b6c-%1").arg(n, 12, 10, QChar('0')); }

// Writes `count` rows for Anna and one for Ben, so codes_of_anna(3) has four rows. Row 1 names
// another person to collect, and row 2 is the used code. Both exist only from a count of 2 and 3
// on. The rest are valid and unused.
QByteArray codes_of_anna(int count)
{
    QByteArray out = kQrHeader;
    for (int n = 0; n < count; ++n)
        out += (code(n) + ';' + kAnna + ";2024-07-29T08:15:30.123Z;"
                + (n == 2 ? "2026-11-03T09:14:22.481Z;verwendet;" : "kein Aktualisierungsdatum;gültig;")
                + (n == 1 ? "Müller, Hans" : "Anwohner persönlich") + "\r\n")
                       .toUtf8();
    // Another resident's code never shows beside her.
    out += (kBensCode + ';' + kBen + ";t;u;s;p\r\n").toUtf8();
    return out;
}

// The same values as kBenRow, so that the record handed over and the row in the register agree.
database_file::Record ben()
{
    return {{"UUID", kBen},       {"Anrede", "Herr"}, {"Vorname", "Ben"},     {"Nachname", "Meier"},
            {"Strasse", "Am Hang"}, {"Hausnummer", "3"}, {"Ort", "Quorndel"}, {"Postleitzahl", "04712"}};
}

// A register with more fields than a short window has room for.
const QStringList kManyFields = {"Anrede",   "Vorname", "Nachname", "Strasse", "Hausnummer", "Ort",
                                 "Postleitzahl", "Ortsteil", "Etage", "Wohnung", "Telefon", "Mobil",
                                 "E-Mail", "Geburtsdatum", "Kontakt", "Bemerkung"};

// Anna in such a register: each field's value its name's first letters.
database_file::Record anna_with_many_fields()
{
    // The UUID comes first and has no row on screen, so field n of the grid is entry n + 1 here.
    // Sixteen names make seventeen entries.
    database_file::Record record{{"UUID", kAnna}};
    for (const QString &name : kManyFields)
        record.append({name, name.left(3)});
    return record;
}

// One header and one row, with the values of anna_with_many_fields() in the same order. Values may
// repeat: "Ort" and "Ortsteil" both give "Ort", so rows have to be told apart by number and not by
// text.
QByteArray register_with_many_fields()
{
    QStringList values{kAnna};
    for (const QString &name : kManyFields)
        values.append(name.left(3));
    return ("UUID;" + kManyFields.join(';') + "\r\n" + values.join(';') + "\r\n").toUtf8();
}

// The pieces of a shown text that a line never breaks, as Unicode line
// breaking finds them (the text layout breaks by the same rules).
QStringList unbreakable_pieces(const QString &text)
{
    // "Müller, Hans" has boundaries at 8 and 12, which gives "Müller, " and "Hans". The trimming
    // makes the first "Müller,": a space at a line's end needs no room and must not count towards
    // the width. Words joined by a no-break space stay one piece.
    QStringList pieces;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    qsizetype start = 0;
    for (qsizetype end = lines.toNextBoundary(); end != -1; end = lines.toNextBoundary()) {
        if (end > start)
            pieces.append(text.mid(start, end - start).trimmed());
        start = end;
    }
    return pieces;
}

// `inner`'s rectangle lies within `outer`'s, both in scene coordinates.
bool lies_within(QQuickItem *inner, QQuickItem *outer)
{
    const QRectF a = inner->mapRectToScene(QRectF(0, 0, inner->width(), inner->height()));
    const QRectF b = outer->mapRectToScene(QRectF(0, 0, outer->width(), outer->height()));
    // Half a pixel of play on each side allows for layouts at fractional positions: with an outer
    // right edge at 100, an inner one at 100.4 passes and one at 100.6 fails.
    return a.left() >= b.left() - 0.5 && a.top() >= b.top() - 0.5 && a.right() <= b.right() + 0.5
           && a.bottom() <= b.bottom() + 0.5;
}

}  // namespace

// Drives the record screen through mouse, wheel and key events sent to its window and checks what
// is shown, what is selected and what ends up in the files. init() gives each case its own folder,
// files and window, and show_anna() then makes the handover that the cases start from. File work
// runs as jobs, so a case calls FileJob::wait_for_all() before it relies on a load or a save;
// changes on screen are waited for with the QTRY macros. Cases needing other files write them
// before the handover that loads them.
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
    void card_texts_break_between_words_and_fit_data();
    void card_texts_break_between_words_and_fit();
    void details_scroll_in_a_short_window_data();
    void details_scroll_in_a_short_window();
    void failed_handover_shows_no_codes_data();
    void failed_handover_shows_no_codes();
    void long_values_show_their_start();
    void back_button_shows_the_overview();

private:
    void show_anna(const database_file::Record &record = anna());
    void wheel(QQuickItem *over, int steps);
    void drag_handle(QQuickItem *bar, qreal to);
    QQuickItem *item(const QString &name) const;
    QList<QQuickItem *> cards_in_sight() const;
    void click(QQuickItem *item);
    void click_at(QPointF scene_pos);

    // Held by pointer so that init() can make a new folder for each case and cleanup() can remove
    // it at a chosen moment, after the window has closed.
    std::unique_ptr<ScratchDir> m_dir;
    RecordScreenWindow m_ui;
    // This and m_screen are borrowed from m_ui and belong to the window of the current case;
    // init() sets them anew each time.
    QQuickWindow *m_window = nullptr;
    DatensatzScreen *m_screen = nullptr;
    QElapsedTimer m_clock;  // the time stamps of the wheel's events
};

void TestRecordUi::initTestCase()
{
    LogWatch::instance();
    // The style has to be chosen before the first QML that uses Qt Quick Controls is loaded; a
    // later call has no effect.
    QQuickStyle::setStyle("Material");
    Icons::load_font();
    // Several cases keep a file locked on purpose and get their dialog once this wait has run out,
    // so a long one would slow each of them.
    LockedFile::set_lock_wait(200ms);
    // Started once for the whole run and not in init(), so the wheel's time stamps keep rising
    // from case to case.
    m_clock.start();
}

void TestRecordUi::init()
{
    fail_on_any_warning();  // QML's warnings too, from the window's start on
    m_dir = std::make_unique<ScratchDir>();
    m_dir->link_res();
    // The three files are written before the window opens, so that they are there from its start.
    write_bytes(m_dir->file("config.ini"), kConfig);
    write_bytes(m_dir->file("db.csv"), kHeader + kAnnaRow);
    write_bytes(m_dir->file("qr.csv"), codes_of_anna(3));

    m_ui.open();
    // open() reports its failure through the test's state, so it is asked for before the window
    // and the screen are fetched.
    if (QTest::currentTestFailed())
        return;
    m_window = m_ui.window();
    m_screen = m_ui.screen();
    LogWatch::instance().mark();
}

void TestRecordUi::cleanup()
{
    // The reverse of init(): the window goes first, so that the folder is not removed while the
    // screen still works with it.
    m_ui.close();
    m_dir.reset();
}

void TestRecordUi::show_anna(const database_file::Record &record)
{
    // What the overview's double click does.
    QVERIFY(QMetaObject::invokeMethod(m_screen, "update_details", Q_ARG(database_file::Record, record)));
    QVERIFY(FileJob::wait_for_all());  // the codes' load
    SharedScreenManager::instance()->set_current("datensatz_screen");
    QTRY_VERIFY(item("detail_label_0") && item("detail_label_0")->isVisible());
    // A click aims at the position an item has at that moment. During the slide it would land
    // beside its target, so the pause and the check for x = 0 come before anything is clicked.
    QTest::qWait(300);  // the slide, 250 ms
    QTRY_COMPARE(item("top_bar")->mapToScene({0, 0}).x(), 0.0);
}

QQuickItem *TestRecordUi::item(const QString &name) const
{
    // Gives null when no item has the name. The cases use this both to wait for an item to appear
    // and to check that one is absent, so a caller that dereferences the result must know the item
    // exists.
    return items_named(m_window->contentItem(), name).value(0);
}

QList<QQuickItem *> TestRecordUi::cards_in_sight() const
{
    QList<QQuickItem *> cards;
    for (QQuickItem *each : items_under(item("qr_list"))) {
        // The prefix also fits parts inside a card, such as "qr_card_row" and "qr_card_check".
        // Only an item that has a `card` property counts as a card; for the others property()
        // returns an invalid value.
        if (each->isVisible() && each->objectName().startsWith("qr_card_") && each->property("card").isValid())
            cards.append(each);
    }
    return cards;
}

void TestRecordUi::click(QQuickItem *target)
{
    QVERIFY(target);
    // The event goes to the window at the target's middle and not to the target itself. Whatever
    // lies on top there receives it, so a dialog in front or an item out of view makes the click
    // miss, as it would for a person.
    click_at(target->mapToScene(QPointF(target->width() / 2, target->height() / 2)));
}

void TestRecordUi::click_at(QPointF scene_pos)
{
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, scene_pos.toPoint());
}

// `steps` notches of the mouse wheel over the middle of `over`, downwards
// when positive.
void TestRecordUi::wheel(QQuickItem *over, int steps)
{
    const QPointF pos = over->mapToScene(QPointF(over->width() / 2, over->height() / 2));
    for (int i = 0; i < qAbs(steps); ++i) {
        // 120 is one notch in Qt's unit, eighths of a degree, and a negative value scrolls down.
        // Thirty steps therefore send thirty events of -120.
        QWheelEvent event(pos, m_window->mapToGlobal(pos), QPoint(), QPoint(0, steps > 0 ? -120 : 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // An event built by hand has the time 0. Flickable reckons with the time between wheel
        // events, so the stamps have to move forward.
        event.setTimestamp(quint64(m_clock.elapsed()));
        QGuiApplication::sendEvent(m_window, &event);
        QTest::qWait(20);  // a hand turns the wheel notch by notch
    }
}

// Drags a vertical scroll bar's handle to the top (`to` 0) or the bottom
// (1) in steps, as a hand does.
void TestRecordUi::drag_handle(QQuickItem *bar, qreal to)
{
    const qreal x = bar->width() / 2;
    // Size and position are shares of the bar's height. With a height of 600, a size of 0.5 and
    // the handle at the top, its middle is at 0.25 * 600 = 150. For `to` 1 the middle belongs at
    // (0.5 + 0.25) * 600 = 450, so `by` is 300 and each of the ten moves covers 30.
    const qreal size = bar->property("size").toReal();
    const qreal y = (bar->property("position").toReal() + size / 2) * bar->height();
    const qreal by = (to * (1 - size) + size / 2) * bar->height() - y;
    // Pressed at the handle's middle, so that the drag takes hold of the handle and not of the
    // empty part of the bar.
    QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier, bar->mapToScene({x, y}).toPoint());
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(m_window, bar->mapToScene({x, y + step * by / 10}).toPoint());
    QTest::mouseRelease(m_window, Qt::LeftButton, Qt::NoModifier, bar->mapToScene({x, y + by}).toPoint());
}

void TestRecordUi::shows_the_resident_and_the_codes()
{
    show_anna();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(item("detail_label_0")->property("text").toString(), QString("Anrede:"));
    QCOMPARE(item("detail_value_1")->property("text").toString(), QString("Anna"));
    QCOMPARE(item("detail_label_6")->property("text").toString(), QString("Postleitzahl:"));
    // Eight columns less the UUID leave seven rows, 0 to 6.
    QVERIFY(!item("detail_label_7"));
    // Zero-width spaces are taken out before the comparison; a UUID with such break points in it
    // would otherwise go unnoticed.
    for (QQuickItem *each : items_under(m_window->contentItem())) {
        if (each->isVisible())
            QVERIFY(!each->property("text").toString().remove(QChar(0x200B)).contains(kAnna));  // the UUIDs never show
    }

    // Waiting for the third card first gives the check for a fourth its meaning: the list is
    // filled by then, and Ben's row in the same file has made no card.
    QTRY_VERIFY(item("qr_card_2"));
    QVERIFY(!item("qr_card_3"));
    // The card of code 1, the row that names another person to collect, so its last label has a
    // text of its own to check.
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
    // The labels are taken in the row's order: the first holds the date of issue, the fourth the
    // person who collects. The file's 08:15:30.123Z shows as 08:15:30, without the fraction.
    QList<QQuickItem *> labels;
    for (QQuickItem *child : row->childItems()) {
        if (child->objectName() == "qr_card_label")
            labels.append(child);
    }
    // "Datum:" and "Uhrzeit:" keep to their values (no-break spaces).
    QCOMPARE(labels[0]->property("text").toString(), QString("Datum:\u00a02024-07-29 Uhrzeit:\u00a008:15:30"));
    QCOMPARE(labels[3]->property("text").toString(), QString("Müller, Hans"));
    QQuickItem *image = items_named(card, "qr_card_image").value(0);
    QTRY_COMPARE(image->property("status").toInt(), 1);  // Image.Ready
    QCOMPARE(image->size(), QSizeF(100, 100));
    QCOMPARE(image->property("sourceSize").toSize(), QSize(370, 370));
    // The icon-only pencil says what it does.
    QObject *accessible = nullptr;
    // The attached accessibility object is a child of the button. Its class is private to Qt
    // Quick, so it is found by class name.
    for (QObject *child : items_named(card, "qr_card_edit_button").value(0)->children()) {
        if (child->inherits("QQuickAccessibleAttached"))
            accessible = child;
    }
    QVERIFY(accessible);
    QCOMPARE(accessible->property("name").toString(), QString("Abholer bearbeiten"));
    for (const char *name : {"back_button", "edit_data_button", "generate_pdf_button", "create_qr_button",
                             "refresh_qr_button"})
        QVERIFY2(item(name) && item(name)->isVisible(), name);
    // The point 560 pixels into the button area lies on the window's right edge: in a window 1280
    // wide the area starts at 720.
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
    // Filled and focused, the field still names its column.
    QQuickItem *name = items_named(field, "form_field_label").value(0);
    QVERIFY(name && name->isVisible());
    QCOMPARE(name->property("text").toString(), QString("Vorname"));
    // The click has put the cursor somewhere in the middle of the field; End makes the typed text
    // follow "Anna".
    QTest::keyClick(m_window, Qt::Key_End);
    // The semicolon is the file's separator, so this name comes through a save only if the value
    // is written in quotes.
    for (const char c : QByteArray(" Maria; jun."))
        QTest::keyClick(m_window, c);
    click(item("save_button"));
    QVERIFY(FileJob::wait_for_all());

    // The grid is built anew in view mode.
    QTRY_VERIFY(!m_screen->edit_mode());
    QTRY_VERIFY(item("detail_value_1") && item("detail_value_1")->isVisible());
    QVERIFY(!item("detail_field_1")->isVisible());
    QCOMPARE(item("detail_value_1")->property("text").toString(), QString("Anna Maria; jun."));
    // The whole file is compared, so a change to the header, another field or the line ends would
    // show too. The semicolons in the search text limit the replacement to a field that is exactly
    // "Anna".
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
    // There is no event to wait for when nothing should happen. The pause gives a dialog that
    // would wrongly close the time to do so.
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
    // The text tells which of the two is left: closing the later dialog must not take the earlier
    // one with it.
    QCOMPARE(open_popups(m_window, "alert_dialog")[0]->property("text").toString(), first);
}

void TestRecordUi::locked_dialog_retries_and_stays_open()
{
    show_anna();
    if (QTest::currentTestFailed())
        return;
    {
        // The inner block limits the life of the lock holder: the file is free again before it is
        // rewritten and the retry is clicked.
        LockHolderProcess other(m_dir->file("qr.csv"));
        QVERIFY(other.locked());
        m_screen->qr_rv()->load_qr_data();
        QTRY_COMPARE(open_popups(m_window, "file_locked_dialog").size(), 1);
    }
    QObject *dialog = open_popups(m_window, "file_locked_dialog")[0];
    QCOMPARE(dialog->property("title").toString(), QString("Datei gesperrt"));
    // Four codes instead of three, so that the card with number 3 can come only from the retry's
    // load.
    write_bytes(m_dir->file("qr.csv"), codes_of_anna(4));

    click(item("locked_retry_button"));
    QVERIFY(FileJob::wait_for_all());
    QTRY_VERIFY(item("qr_card_3"));  // reloaded behind the dialog
    // A retry that succeeds leaves the dialog open. The count is taken after a pause, so that a
    // late close would be seen.
    QTest::qWait(50);
    QCOMPARE(open_popups(m_window, "file_locked_dialog").size(), 1);

    click_at({5, qreal(m_window->height() - 5)});  // a click outside closes it
    QTRY_COMPARE(open_popups(m_window, "file_locked_dialog").size(), 0);
}

void TestRecordUi::ticks_stay_with_their_codes_while_scrolling()
{
    // Replaces the three codes from init() before the handover, since three cards would leave
    // nothing to scroll.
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
        // Sets the position directly instead of turning the wheel, so the list jumps and has to
        // provide views for quite different cards at once. The wait below lets it do so.
        list->setProperty("contentY", y);
        QTest::qWait(50);
        for (QQuickItem *view : cards_in_sight()) {
            const auto *card = qvariant_cast<QRCard *>(view->property("card"));
            // Field 0 of a card is its code. For cards other than the first the expected value is
            // false, so a tick that has wandered is caught as well as one that was lost.
            const bool ticked = card->fields().value(0) == code(0);
            QCOMPARE(card->is_selected(), ticked);
            QCOMPARE(items_named(view, "qr_card_check").value(0)->property("checked").toBool(), ticked);
        }
    }
    // The loop judges whatever cards are in sight and would pass without the first one. Here that
    // card is asked for by name.
    QTRY_VERIFY(item("qr_card_0"));
    QVERIFY(items_named(item("qr_card_0"), "qr_card_check").value(0)->property("checked").toBool());
    QCOMPARE(m_screen->qr_rv()->selected_codes(), QStringList{code(0)});
}

void TestRecordUi::card_texts_break_between_words_and_fit_data()
{
    QTest::addColumn<QSize>("size");

    QTest::newRow("1024x700") << QSize(1024, 700);
    QTest::newRow("1280x800") << QSize(1280, 800);
    QTest::newRow("1440x900") << QSize(1440, 900);
    QTest::newRow("1680x1050") << QSize(1680, 1050);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
}

void TestRecordUi::card_texts_break_between_words_and_fit()
{
    QFETCH(QSize, size);

    m_window->resize(size);
    QTRY_COMPARE(m_window->size(), size);
    show_anna();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY(item("qr_card_2"));
    // For 1920 the expected width is 1880 / 1.4, about 1342.9. The list follows the window's size
    // later than the window itself, hence the second wait.
    QTRY_VERIFY(qAbs(item("qr_list")->width() - (size.width() - 40) / 1.4) < 1);  // laid out for that size
    int texts = 0;
    for (QQuickItem *card : cards_in_sight()) {
        QCOMPARE(card->height(), 120.0);  // room enough for these texts
        QQuickItem *row = items_named(card, "qr_card_row").value(0);
        for (QQuickItem *child : row->childItems()) {
            if (!child->isVisible())
                continue;
            QVERIFY2(lies_within(child, card), qPrintable(child->objectName()));
            // The check box, the picture and the button need only lie within the card. What
            // follows reads text properties, which the code and the labels have.
            if (child->objectName() != "qr_card_code" && child->objectName() != "qr_card_label")
                continue;
            ++texts;
            const QString text = child->property("text").toString();
            QVERIFY2(child->property("contentWidth").toReal() <= child->width() + 0.5, qPrintable(text));
            QVERIFY2(child->property("contentHeight").toReal() <= child->height() + 0.5, qPrintable(text));
            // Every word fits the line: none is broken.
            const QFontMetricsF metrics(child->property("font").value<QFont>());
            // The piece's width is measured without a line break, so it shows whether the line is
            // wide enough for it. The two checks above cannot tell, since a broken word also stays
            // within its item.
            for (const QString &piece : unbreakable_pieces(text))
                QVERIFY2(metrics.horizontalAdvance(piece) <= child->width(), qPrintable(piece));
        }
    }
    QCOMPARE(texts, 3 * 5);
}

void TestRecordUi::details_scroll_in_a_short_window_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("by_bar");  // the scroll bar's handle dragged, else the wheel

    QTest::newRow("view mode, wheel") << false << false;
    QTest::newRow("view mode, scroll bar") << false << true;
    QTest::newRow("edit mode, wheel") << true << false;
    QTest::newRow("edit mode, scroll bar") << true << true;
}

void TestRecordUi::details_scroll_in_a_short_window()
{
    QFETCH(bool, editing);
    QFETCH(bool, by_bar);

    // The file gets the same fields as the record shown, since the edit rows save into it.
    write_bytes(m_dir->file("db.csv"), register_with_many_fields());
    m_window->resize(1024, 700);
    QTRY_COMPARE(m_window->size(), QSize(1024, 700));
    show_anna(anna_with_many_fields());
    if (QTest::currentTestFailed())
        return;
    QQuickItem *flick = item("details_flick");
    QQuickItem *bar = item("details_scroll_bar");
    QVERIFY(flick && bar);
    // Sixteen fields, numbered from 0, make 15 the last row.
    const int last = int(kManyFields.size()) - 1;
    QQuickItem *last_row = item((editing ? "detail_field_" : "detail_value_") + QString::number(last));
    // In edit mode the save button stands below the last field, so it is what scrolling has to
    // bring into view.
    QQuickItem *end = editing ? item("save_button") : last_row;
    if (editing) {
        click(item("edit_data_button"));
        QTRY_VERIFY(end->isVisible());
        QTRY_VERIFY(end->mapToScene({0, 0}).y() > last_row->mapToScene({0, 0}).y());  // laid out below
    }
    QTRY_VERIFY(flick->property("contentHeight").toReal() > flick->height());
    QVERIFY(bar->isVisible());
    QVERIFY(bar->property("size").toReal() < 1);
    QVERIFY(lies_within(item("detail_label_0"), flick));
    // Without this start the check after scrolling would prove nothing, as the end might have been
    // in view already.
    QVERIFY(!lies_within(end, flick));  // below the window's edge

    if (by_bar)
        drag_handle(bar, 1);
    else
        wheel(flick, 30);
    QTRY_VERIFY(lies_within(end, flick));
    QVERIFY(lies_within(last_row, flick));
    QVERIFY(!lies_within(item("detail_label_0"), flick));

    if (editing) {
        // The click goes to a place in the window, so it saves only if scrolling really brought
        // the button into view.
        click(item("save_button"));  // within reach of the mouse
        QVERIFY(FileJob::wait_for_all());
        QTRY_VERIFY(!m_screen->edit_mode());
    }
    // And back up again.
    if (by_bar)
        drag_handle(bar, 0);
    else
        wheel(flick, -30);
    // Looked up anew and not kept from before: after a save the grid is rebuilt, and `end` and
    // `last_row` may no longer be used. The scroll area and its bar stay.
    QTRY_VERIFY(lies_within(item("detail_label_0"), flick));
}

void TestRecordUi::failed_handover_shows_no_codes_data()
{
    QTest::addColumn<bool>("retry");  // "Erneut versuchen" once the file is free, else "Abbrechen"

    QTest::newRow("Abbrechen") << false;
    QTest::newRow("Erneut versuchen after the release") << true;
}

void TestRecordUi::failed_handover_shows_no_codes()
{
    QFETCH(bool, retry);

    write_bytes(m_dir->file("db.csv"), kHeader + kAnnaRow + kBenRow);
    // Anna comes first, so that there are cards on screen which the failed handover to Ben has to
    // take away.
    show_anna();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY(item("qr_card_0"));
    QQuickItem *list = item("qr_list");

    LockHolderProcess other(m_dir->file("qr.csv"));
    QVERIFY(other.locked());
    // The screen is already showing, so the handover is made alone, without the change of screen
    // in show_anna().
    QVERIFY(QMetaObject::invokeMethod(m_screen, "update_details", Q_ARG(database_file::Record, ben())));
    QVERIFY(FileJob::wait_for_all());  // the load's bounded wait for the lock, in vain
    QTRY_COMPARE(open_popups(m_window, "file_locked_dialog").size(), 1);
    // Both are checked: the list's own count and the cards still visible, which might outlast
    // their entries.
    QCOMPARE(list->property("count").toInt(), 0);
    QVERIFY(cards_in_sight().isEmpty());  // none of Anna's codes beside Ben
    QTRY_COMPARE(item("detail_value_1")->property("text").toString(), QString("Ben"));

    if (!retry) {
        click(item("locked_cancel_button"));
        QTRY_COMPARE(open_popups(m_window, "file_locked_dialog").size(), 0);
        // After "Abbrechen" the file becomes free, and the list still has to stay empty: no load
        // may follow by itself once the lock is gone.
        other.release();
        QVERIFY(FileJob::wait_for_all());
        QCOMPARE(list->property("count").toInt(), 0);
        QVERIFY(cards_in_sight().isEmpty());
        QCOMPARE(item("detail_value_1")->property("text").toString(), QString("Ben"));
        return;
    }
    // Released before the click, or the retry would run into the same lock.
    other.release();
    click(item("locked_retry_button"));
    QVERIFY(FileJob::wait_for_all());
    // One of the four rows in the file is Ben's.
    QTRY_COMPARE(list->property("count").toInt(), 1);
    QTRY_COMPARE(cards_in_sight().size(), 1);
    QCOMPARE(qvariant_cast<QRCard *>(cards_in_sight()[0]->property("card"))->code_text(), kBensCode);
    QCOMPARE(item("detail_value_1")->property("text").toString(), QString("Ben"));
}

void TestRecordUi::long_values_show_their_start()
{
    const QString street = "Am Bachgraben hinter der alten Kirche";
    write_bytes(m_dir->file("db.csv"), kHeader + QByteArray(kAnnaRow).replace("Lindenweg", street.toUtf8()));
    database_file::Record record = anna();
    // The street is entry 4 of the record, counting the UUID as 0, and so it is field 3 on screen.
    record[4].second = street;
    show_anna(record);
    if (QTest::currentTestFailed())
        return;
    click(item("edit_data_button"));
    QQuickItem *field = item("detail_field_3");
    QTRY_VERIFY(field->isVisible());
    // Whether the field's first character stands at its left edge, not scrolled away.
    const auto start_shown = [field] {
        QRectF first;
        // Called by name through the meta-object, since the C++ class of the text field is private
        // to Qt. A text scrolled by 80 pixels gives x = -80; one that shows its start gives about
        // 0.
        QMetaObject::invokeMethod(field, "positionToRectangle", Q_RETURN_ARG(QRectF, first), Q_ARG(int, 0));
        return first.x() >= -0.5;  // in the text's own coordinates, scrolled
    };
    QTRY_VERIFY(start_shown());

    click(field);
    QTRY_VERIFY(field->hasActiveFocus());
    QTest::keyClick(m_window, Qt::Key_End);
    QTRY_VERIFY(!start_shown());  // the end in sight while typing
    // The click on another field takes the focus away, and with it the reason to keep the end in
    // view.
    click(item("detail_field_1"));
    QTRY_VERIFY(start_shown());

    // A save held up by another workstation makes the fields read-only for a while.
    LockHolderProcess other(m_dir->file("db.csv"));
    QVERIFY(other.locked());
    click(item("save_button"));
    QVERIFY(FileJob::wait_for_all());
    QTRY_COMPARE(open_popups(m_window, "file_locked_dialog").size(), 1);
    // The failed save has to leave the field open for editing again, and the change to read-only
    // and back must not have scrolled the street away from its start.
    QVERIFY(!field->property("readOnly").toBool());
    QVERIFY(start_shown());
}

void TestRecordUi::back_button_shows_the_overview()
{
    show_anna();
    if (QTest::currentTestFailed())
        return;
    click(item("back_button"));
    // Compared without waiting: the current screen has to change within the click itself, whatever
    // the slide still does.
    QCOMPARE(SharedScreenManager::instance()->current(), QString("main_screen"));
    QCOMPARE(SharedScreenManager::instance()->transition_direction(), QString("left"));
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

// Brings its own main() with the application object. The class is declared in a .cpp, so its moc
// code has to be included below.
QTEST_MAIN(TestRecordUi)
#include "test_record_ui.moc"
