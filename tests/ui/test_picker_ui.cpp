// The picker edit in the window, as a person does it: the pencil of a QR
// card, the filled dialog, typing, "Speichern", and the card showing the new
// picker; also while the list reloads under the open dialog.

#include "core/file_job.h"
#include "core/locked_file.h"
#include "data/database_file.h"
#include "main/login_app.h"
#include "record/datensatz_screen.h"
#include "record/qr_card.h"
#include "shell/icons.h"
#include "support/accessibility.h"
#include "support/config_ini.h"
#include "support/log_watch.h"
#include "support/record_screen_ui.h"
#include "support/sample_resident.h"
#include "support/scratch_dir.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// A resident with three codes is written to scratch files, the record screen is opened on her, and
// the picker of the middle code is changed through the dialog. The test runs twice, the second
// time with the QR file rewritten and reloaded between two bursts of typing. Both runs end by
// comparing the card, the whole file and the log, so a save that hits the wrong row or brings back
// old rows shows up. File work runs in jobs, which is why `FileJob::wait_for_all()` stands before
// the checks that depend on it.
Q_IMPORT_QML_PLUGIN(DashboardPlugin)

using namespace std::chrono_literals;

namespace {

// The two file names must match those `init()` writes into the scratch directory.
const QByteArray kConfig = config_ini("http://127.0.0.1:9", "db.csv", "qr.csv", "[USER]\n");

}  // namespace

class TestPickerUi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pencil_edits_the_picker_data();
    void pencil_edits_the_picker();

private:
    // Gives the first match, or null when nothing has that name, so callers check the result or
    // pass it to `click()`, which does.
    QQuickItem *item(const QString &name) const { return items_named(m_window->contentItem(), name).value(0); }
    // The card in sight that shows `code`.
    QQuickItem *card_of(const QString &code) const;
    void click(QQuickItem *target);
    void type(const QString &text);

    // Declared before the window so that it is destroyed after it, members going in reverse order;
    // `cleanup()` keeps the same order.
    std::unique_ptr<ScratchDir> m_dir;
    RecordScreenWindow m_ui;
    // This and the screen are borrowed from `m_ui` and set anew by each `init()`; they are not to
    // be used once `cleanup()` has closed the window.
    QQuickWindow *m_window = nullptr;
    DatensatzScreen *m_screen = nullptr;
};

void TestPickerUi::initTestCase()
{
    LogWatch::instance();
    // The style has to be chosen before any QML that imports Qt Quick Controls is loaded.
    QQuickStyle::setStyle("Material");
    Icons::load_font();
    LockedFile::set_lock_wait(200ms);
}

void TestPickerUi::init()
{
    fail_on_any_warning();  // QML's warnings too, from the window's start on
    m_dir = std::make_unique<ScratchDir>();
    m_dir->link_res();
    write_bytes(m_dir->file("config.ini"), kConfig);
    write_bytes(m_dir->file("db.csv"), kRegisterHeader + kAnnaRow);
    // The middle code has a picker of its own, which tells its row from its neighbours. The comma
    // in it needs no quotes, as the fields are parted by semicolons.
    write_bytes(m_dir->file("qr.csv"), kQrHeader + annas_code_row(0, "Anwohner persönlich") + annas_code_row(1, "Müller, Hans")
                                               + annas_code_row(2, "Anwohner persönlich"));

    m_ui.open();
    if (QTest::currentTestFailed())
        return;
    m_window = m_ui.window();
    m_screen = m_ui.screen();
    SharedScreenManager *sm = SharedScreenManager::instance();

    // What the overview's double click does.
    QVERIFY(QMetaObject::invokeMethod(m_screen, "update_details", Q_ARG(database_file::Record, anna())));
    QVERIFY(FileJob::wait_for_all());
    sm->set_current("datensatz_screen");
    QTRY_VERIFY(card_of(annas_code(2)));
    // Clicks aim at a point worked out from the card's position, so the cards must have come to
    // rest.
    QTest::qWait(300);  // the slide, 250 ms
    LogWatch::instance().mark();
}

void TestPickerUi::cleanup()
{
    m_ui.close();
    m_dir.reset();
}

QQuickItem *TestPickerUi::card_of(const QString &code) const
{
    QQuickItem *list = item("qr_list");
    for (QQuickItem *each : list ? items_under(list) : QList<QQuickItem *>()) {
        // Items without a "card" property give a null pointer here and are passed over, as are
        // hidden ones. With no list at all the loop has nothing to visit and the result is null.
        const auto *card = qvariant_cast<QRCard *>(each->property("card"));
        if (card && each->isVisible() && card->code_text() == code)
            return each;
    }
    return nullptr;
}

void TestPickerUi::click(QQuickItem *target)
{
    QVERIFY(target);
    const QPointF middle = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, middle.toPoint());
}

void TestPickerUi::type(const QString &text)
{
    // The keys go to whatever has the focus in the window. A character outside Latin-1 would
    // become 0, so the texts passed in have to stay within it.
    for (const QChar c : text)
        QTest::keyClick(m_window, c.toLatin1());
}

void TestPickerUi::pencil_edits_the_picker_data()
{
    QTest::addColumn<bool>("reload");  // the list reloads under the open dialog, its cards showing other rows

    QTest::newRow("as it stands") << false;
    QTest::newRow("the list reloaded meanwhile") << true;
}

void TestPickerUi::pencil_edits_the_picker()
{
    QFETCH(bool, reload);

    // A reload may delete this item; the QPointer then turns null, where a plain pointer would
    // dangle.
    const QPointer<QQuickItem> opener = card_of(annas_code(1));
    click(items_named(opener, "qr_card_edit_button").value(0));
    QTRY_COMPARE(open_popups(m_window, "picker_dialog").size(), 1);
    QObject *dialog = open_popups(m_window, "picker_dialog")[0];
    QCOMPARE(dialog->property("title").toString(), QString("Abholer bearbeiten"));
    QQuickItem *field = item("picker_name_field");
    QVERIFY(field);
    QCOMPARE(field->property("text").toString(), QString("Müller, Hans"));
    QCOMPARE(items_named(field, "form_field_label").value(0)->property("text").toString(), QString("Name des Abholers"));
    // Typing before the field has the focus would send the keys elsewhere.
    QTRY_VERIFY(field->hasActiveFocus());

    // Selects the old name, so the first key typed replaces "Müller, Hans" instead of adding to
    // it.
    QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
    type("Eva Schmidt");
    if (reload) {
        // Another workstation's changes: the card that opened the dialog
        // shows another row now, or is gone.
        write_bytes(m_dir->file("qr.csv"), kQrHeader + annas_code_row(1, "Müller, Hans") + annas_code_row(3, "Ede"));
        // The new file has dropped codes 0 and 2 and gained code 3; waiting for card 3 shows that
        // the list has taken it over.
        m_screen->qr_rv()->load_qr_data();
        QVERIFY(FileJob::wait_for_all());
        QTRY_VERIFY(card_of(annas_code(3)));
        QVERIFY(!card_of(annas_code(2)));
        QTRY_VERIFY(!opener || qvariant_cast<QRCard *>(opener->property("card"))->code_text() != annas_code(1));
    }
    // Typed after the reload on purpose: the full text compared next holds only if the field kept
    // both its content and its focus.
    type("; jun.");
    QCOMPARE(field->property("text").toString(), QString("Eva Schmidt; jun."));

    click(item("picker_save"));
    QVERIFY(FileJob::wait_for_all());
    QTRY_COMPARE(open_popups(m_window, "picker_dialog").size(), 0);
    QTRY_VERIFY(card_of(annas_code(1)));
    QQuickItem *card = card_of(annas_code(1));
    // The fourth label of a card, index 3, is the one that shows the picker.
    QTRY_COMPARE(items_named(card, "qr_card_label").value(3)->property("text").toString(), QString("Eva Schmidt; jun."));
    // Only code 1 may differ from what the file held before the save. Its value gains quotes
    // because it contains the separator, while the card shows it without them. After a reload,
    // code 3 must still be there and codes 0 and 2 must not return.
    const QByteArray rows = reload ? annas_code_row(1, "\"Eva Schmidt; jun.\"") + annas_code_row(3, "Ede")
                                   : annas_code_row(0, "Anwohner persönlich") + annas_code_row(1, "\"Eva Schmidt; jun.\"")
                                             + annas_code_row(2, "Anwohner persönlich");
    // Only the expected text has its line ends converted, so this also pins that the saved file
    // ends its lines with a bare "\n".
    QCOMPARE(read_bytes(m_dir->file("qr.csv")), QByteArray(kQrHeader + rows).replace("\r\n", "\n"));
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

QTEST_MAIN(TestPickerUi)
#include "test_picker_ui.moc"
