// The record screen shows every value whole at the window's least size
// (1024 x 700): long names and streets wrap instead of being cut, the line
// that waits for another workstation's lock takes its own place, and a
// resident without codes is told so in place of an empty list.

#include "core/file_job.h"
#include "core/locked_file.h"
#include "data/database_file.h"
#include "record/datensatz_screen.h"
#include "shell/icons.h"
#include "support/accessibility.h"
#include "support/config_ini.h"
#include "support/lock_holder_process.h"
#include "support/log_watch.h"
#include "support/record_screen_ui.h"
#include "support/sample_resident.h"
#include "support/scratch_dir.h"

#include <QFontMetricsF>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// The QML module comes in as a static plugin; without this import the linker may leave it out, and
// the screen's QML would then not find the module's types.
Q_IMPORT_QML_PLUGIN(DashboardPlugin)

using namespace std::chrono_literals;

namespace {

// The two data files are named relative to the scratch folder and have to match the names init()
// writes there.
const QByteArray kConfig = config_ini("http://127.0.0.1:9", "db.csv", "qr.csv", "[USER]\n");
// The second column repeats the resident's id, kAnna, with which long_named_row() begins; this is
// what makes the code hers.
const QByteArray kAnnasCode = "0b9e4a2c-7d1f-4e3a-8b6c-000000000000;" + kAnna.toUtf8()
                              + ";2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;gültig;Ede\r\n";
const QString kEmptyLine = "Für diesen Bewohner gibt es noch keine QR-Codes.";

// Forty characters each, as a real register holds them.
const QString kFirstName = "Maximiliane Friederike Charlotte Luise";
const QString kLastName = "von Hohenzollern-Sigmaringen-Wittelsbac";
const QString kStreet = "Bürgermeister-Hans-Joachim-Wendt-Allee";

// The indices follow the register's columns, with the id at 0 and the salutation at 1. The
// screen's detail rows leave out the id, so record index 2 is detail row 1.
database_file::Record long_named_anna()
{
    database_file::Record record = anna();
    record[2].second = kFirstName;
    record[3].second = kLastName;
    record[4].second = kStreet;
    return record;
}

// The register line for the same resident as long_named_anna(); change the two together, or the
// record shown and the file on disk no longer agree.
QByteArray long_named_row()
{
    return (kAnna + ";Frau;" + kFirstName + ';' + kLastName + ';' + kStreet + ";12;Quorndel;04711\r\n").toUtf8();
}

// Items with different parents have different local coordinates, so their places can only be
// compared once mapped to the scene.
QRectF scene_rect(QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

}  // namespace

class TestRecordWholeValuesUi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void long_values_read_whole();
    void waiting_line_covers_no_field();
    void a_resident_without_codes_is_told_so_data();
    void a_resident_without_codes_is_told_so();

private:
    QQuickItem *item(const QString &name) const { return m_ui.find(name); }

    // Declared ahead of m_ui, so it is destroyed after it: the window never outlives its working
    // folder.
    std::unique_ptr<ScratchDir> m_dir;
    RecordScreenWindow m_ui;
};

void TestRecordWholeValuesUi::initTestCase()
{
    LogWatch::instance();
    // Qt Quick Controls takes its style when its QML is first loaded, so this has to come before a
    // window opens.
    QQuickStyle::setStyle("Material");
    Icons::load_font();
}

void TestRecordWholeValuesUi::init()
{
    fail_on_any_warning();  // QML's warnings too, from the window's start on
    // Short, so that a locked file is given up quickly. It is set before each test because
    // waiting_line_covers_no_field() raises it to five seconds.
    LockedFile::set_lock_wait(200ms);
    m_dir = std::make_unique<ScratchDir>();
    m_dir->link_res();
    write_bytes(m_dir->file("config.ini"), kConfig);
    write_bytes(m_dir->file("db.csv"), kRegisterHeader + long_named_row());
    write_bytes(m_dir->file("qr.csv"), kQrHeader + kAnnasCode);
    m_ui.open();
    // A failed check inside a helper only returns from the helper, so the test function has to ask
    // and stop by itself.
    if (QTest::currentTestFailed())
        return;
    m_ui.window()->resize(1024, 700);
    // The window system resizes in its own time; measuring before the new size has arrived would
    // test the wrong layout.
    QTRY_COMPARE(m_ui.window()->size(), QSize(1024, 700));
}

// QTest runs this after a failed test too. The window goes first, while its files still exist.
void TestRecordWholeValuesUi::cleanup()
{
    m_ui.close();
    m_dir.reset();
}

void TestRecordWholeValuesUi::long_values_read_whole()
{
    m_ui.show_record(long_named_anna());
    if (QTest::currentTestFailed())
        return;
    QQuickItem *details = item("details_flick");
    // Pairs of detail row and expected text; row 1 is the first name, record index 2.
    const QList<QPair<int, QString>> values = {{1, kFirstName}, {2, kLastName}, {3, kStreet}};
    for (const auto &[row, text] : values) {
        QQuickItem *label = item("detail_value_" + QString::number(row));
        QVERIFY(label && label->isVisible());
        QCOMPARE(label->property("text").toString(), text);
        // An elided label still returns its full text property, so the comparison above cannot
        // notice a cut and this flag is needed as well. The half pixel allowed below absorbs
        // fractional layout sizes.
        QVERIFY2(!label->property("truncated").toBool(), qPrintable(text));
        // What is painted fits the label, and the label the details.
        QVERIFY2(label->property("contentWidth").toReal() <= label->width() + 0.5, qPrintable(text));
        QVERIFY2(label->property("contentHeight").toReal() <= label->height() + 0.5, qPrintable(text));
        const QRectF shown = scene_rect(label);
        QVERIFY2(scene_rect(details).contains(shown), qPrintable(text));
        // Not cut at its edge: the whole text wrapped into its lines.
        QVERIFY2(label->property("lineCount").toInt() > 1, qPrintable(text));
        // The row below starts under the wrapped value.
        QQuickItem *next = item("detail_label_" + QString::number(row + 1));
        QVERIFY(scene_rect(next).top() >= shown.bottom() - 0.5);
    }
    QQuickItem *name = item("detail_label_1");
    // The caption must not be squeezed either when the value beside it needs the room.
    QCOMPARE(name->property("text").toString(), QString("Vorname:"));
    QVERIFY(!name->property("truncated").toBool());
}

void TestRecordWholeValuesUi::waiting_line_covers_no_field()
{
    m_ui.show_record(long_named_anna());
    if (QTest::currentTestFailed())
        return;
    m_ui.click(item("edit_data_button"));
    QTRY_VERIFY(item("detail_field_4")->isVisible());

    // Long enough to look at the line while the save waits.
    LockedFile::set_lock_wait(5000ms);
    // The lock is taken only after the record is open in edit mode, so that it is the save that
    // meets it.
    LockHolderProcess other(m_dir->file("db.csv"));
    QVERIFY(other.locked());
    m_ui.click(item("save_button"));
    QQuickItem *waiting = nullptr;
    // The lookup is repeated at each try, because the line may not exist yet when the save has
    // just been clicked.
    QTRY_VERIFY((waiting = item("file_job_waiting")) && waiting->isVisible());
    const QRectF line = scene_rect(waiting);
    // Seven rows, 0 to 6: the register's columns without the id, from salutation to postcode.
    for (int i = 0; i < 7; ++i) {
        for (const QString &name : {"detail_field_", "detail_label_"}) {
            QQuickItem *each = item(name + QString::number(i));
            QVERIFY2(!scene_rect(each).intersects(line), qPrintable(each->objectName()));
        }
    }
    for (const QString &name : {"cancel_button", "save_button"})
        QVERIFY2(!scene_rect(item(name)).intersects(line), qPrintable(name));
    // Let go well within the five seconds, so the waiting save can still go through and end the
    // edit mode.
    other.release();
    QVERIFY(FileJob::wait_for_all());
    QTRY_VERIFY(!m_ui.screen()->edit_mode());
}

void TestRecordWholeValuesUi::a_resident_without_codes_is_told_so_data()
{
    QTest::addColumn<QByteArray>("codes");  // the QR code file
    QTest::addColumn<bool>("locked");       // another workstation holds it at the load
    // With the file locked nothing is known about the codes yet, so an empty list alone must not
    // bring up the line.
    QTest::addColumn<bool>("told");

    // The file does hold a code, but for the id "other"; the line depends on this resident's codes
    // and not on an empty file.
    QTest::newRow("no codes") << (kQrHeader + "ffffffff-7d1f-4e3a-8b6c-000000000000;other;t;u;s;p\r\n") << false
                              << true;
    QTest::newRow("a code") << (kQrHeader + kAnnasCode) << false << false;
    QTest::newRow("the file held elsewhere") << (kQrHeader + kAnnasCode) << true << false;
}

void TestRecordWholeValuesUi::a_resident_without_codes_is_told_so()
{
    QFETCH(QByteArray, codes);
    QFETCH(bool, locked);
    QFETCH(bool, told);

    // Replaces the file from init() before the record is shown, as showing it loads the codes.
    write_bytes(m_dir->file("qr.csv"), codes);
    std::unique_ptr<LockHolderProcess> other;
    if (locked) {
        other = std::make_unique<LockHolderProcess>(m_dir->file("qr.csv"));
        QVERIFY(other->locked());
    }
    m_ui.show_record(long_named_anna());
    if (QTest::currentTestFailed())
        return;
    if (locked)
        QTRY_VERIFY(open_popup(m_ui.window(), "file_locked_dialog"));
    QQuickItem *line = item("qr_list_empty");
    QVERIFY(line);
    QTRY_COMPARE(line->isVisible(), told);
    QCOMPARE(line->property("text").toString(), kEmptyLine);
    if (told)
        QCOMPARE(accessible_name(line), kEmptyLine);
    if (locked) {
        // The holder has to be gone before the retry, or the load would meet the lock again.
        other.reset();
        m_ui.click(item("locked_retry_button"));
        QVERIFY(FileJob::wait_for_all());
        // A card proves that the retry loaded the code; only then does the hidden line mean
        // anything.
        QTRY_VERIFY(item("qr_card_0"));
        QVERIFY(!line->isVisible());
    }
}

QTEST_MAIN(TestRecordWholeValuesUi)
#include "test_record_whole_values_ui.moc"
