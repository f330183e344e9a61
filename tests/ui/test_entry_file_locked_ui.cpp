// The add dialog while another workstation holds the register: the save
// waits with the dialog at rest, then the file-locked dialog offers a retry
// that appends the row once; and the same from the keyboard, where Enter in
// a field saves, the file-locked dialog's "Erneut versuchen" has the focus
// and Escape closes only that dialog.

#include "data/database_file.h"
#include "overview/add_entry_popup.h"
#include "overview/main_screen.h"
#include "support/accessibility.h"
#include "support/lock_holder_process.h"
#include "support/overview_ui.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(DashboardPlugin)

using namespace overview_ui;
using namespace std::chrono_literals;

class TestEntryFileLockedUi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { init_test_case(); }
    void init() { fail_on_any_warning(); }
    void cleanup() { ui.close(); }
    void add_waits_for_another_workstations_lock();
    void file_locked_dialog_by_keys();

private:
    OverviewWindow ui;
};

void TestEntryFileLockedUi::add_waits_for_another_workstations_lock()
{
    // Long enough to see the wait, and to act during it.
    LockedFile::set_lock_wait(2000ms);
    ui.open_overview(kRegister, QSize(1280, 800));
    if (QTest::currentTestFailed())
        return;
    SharedScreenManager *sm = SharedScreenManager::instance();
    QTRY_COMPARE(ui.row_count(), 3);
    LogWatch::instance().mark();

    auto *screen = qobject_cast<MainScreen *>(sm->get_screen("main_screen"));
    QVERIFY(screen);
    QSignalSpy popups(screen, &MainScreen::popupOpened);
    CLICK(ui.item("add_button"));
    QTRY_VERIFY(ui.opened("add_entry_dialog"));
    QCOMPARE(popups.count(), 1);
    const QPointer<FileJob> job = popups.at(0).at(0).value<AddEntryPopup *>()->job();
    CLICK(ui.item("add_Anrede"));
    for (const char *text : {"Frau", "Eva", "Koch", "Ring", "5"}) {
        ui.type(text);
        ui.key(Qt::Key_Tab);
    }

    // The frames the window shows while the save waits.
    int frames_while_waiting = 0;
    connect(ui.window(), &QQuickWindow::frameSwapped, this, [&frames_while_waiting, job] {
        if (job && job->waiting())
            ++frames_while_waiting;
    });

    LockHolderProcess other(ui.file("datenbank.csv"));
    QVERIFY(other.locked());
    QQuickItem *save = ui.item_in("add_entry_dialog", "add_save");
    QQuickItem *cancel = ui.item_in("add_entry_dialog", "add_cancel");
    QQuickItem *busy = ui.item_in("add_entry_dialog", "file_job_busy");
    QQuickItem *waiting = ui.item_in("add_entry_dialog", "file_job_waiting");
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
    QVERIFY(!ui.window()->grabWindow().isNull());

    // A click outside the dialog during the wait leaves it open.
    QTest::mouseClick(ui.window(), Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY2(job->waiting(), "the click came after the wait");
    QVERIFY(ui.opened("add_entry_dialog"));

    // The wait ends without the lock: the file-locked dialog, above the add
    // dialog, and neither closed by the click made before.
    QTRY_VERIFY_WITH_TIMEOUT(ui.opened("file_locked_dialog"), 10000);
    QVERIFY(!job->running() && !job->waiting());
    QVERIFY(!waiting->isVisible() && !busy->isVisible());
    QTest::qWait(300);
    QVERIFY(ui.opened("file_locked_dialog"));
    QVERIFY(ui.opened("add_entry_dialog"));
    QVERIFY(save->isEnabled());
    QVERIFY2(frames_while_waiting >= 2, qPrintable(QString::number(frames_while_waiting)));
    QCOMPARE(read_bytes(ui.file("datenbank.csv")), kRegister);
    QCOMPARE(ui.row_count(), 3);

    // The other workstation is done: the retry appends the row, once.
    other.release();
    CLICK(ui.item("file_locked_retry"));
    QTRY_VERIFY(!ui.object("file_locked_dialog"));
    QTRY_VERIFY(!ui.object("add_entry_dialog"));
    QVERIFY(FileJob::wait_for_all());
    QTRY_COMPARE(ui.row_count(), 4);
    const QByteArray bytes = read_bytes(ui.file("datenbank.csv"));
    QVERIFY(bytes.startsWith(kRegister));
    const QString added = QString::fromUtf8(bytes.mid(kRegister.size()));
    QVERIFY2(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"
                                ";Frau;Eva;Koch;Ring;5;Quorndel;00000\r\n$")
                     .match(added)
                     .hasMatch(),
             qPrintable(added));
    QCOMPARE(ui.row(0)->findChild<QObject *>()->property("fields").toStringList().value(2), QString("Eva"));
    QCOMPARE(LogWatch::instance().records(), QStringList());
}


void TestEntryFileLockedUi::file_locked_dialog_by_keys()
{
    LockedFile::set_lock_wait(300ms);
    ui.open_overview(kRegister, QSize(1280, 800));
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE(ui.row_count(), 3);
    LogWatch::instance().mark();

    ui.item("add_button")->forceActiveFocus(Qt::TabFocusReason);
    ui.key(Qt::Key_Space);
    QTRY_VERIFY(ui.opened("add_entry_dialog"));
    QTRY_COMPARE(ui.focused(), ui.item("add_Anrede"));
    for (const char *text : {"Frau", "Eva", "Koch", "Ring", "5"}) {
        ui.type(text);
        ui.key(Qt::Key_Tab);
    }

    auto other = std::make_unique<LockHolderProcess>(ui.file("datenbank.csv"));
    QVERIFY(other->locked());
    ui.key(Qt::Key_Return);  // in the town's field: saves
    QTRY_VERIFY_WITH_TIMEOUT(ui.opened("file_locked_dialog"), 10000);
    QTRY_COMPARE(ui.focused(), ui.item("file_locked_retry"));
    QVERIFY(ui.focused()->property("visualFocus").toBool());
    QCOMPARE(unnamed_controls(ui.window()), QStringList());

    // Escape is its "Abbrechen": the add dialog stays with what was typed,
    // and takes the keys again.
    ui.key(Qt::Key_Escape);
    QTRY_VERIFY(!ui.object("file_locked_dialog"));
    QVERIFY(ui.opened("add_entry_dialog"));
    QCOMPARE(ui.item("add_Strasse")->property("text").toString(), QString("Ring"));
    QTRY_VERIFY(ui.focused() && ui.focused()->objectName().startsWith("add_"));

    // Once the other workstation is done, Enter on "Erneut versuchen" saves.
    ui.item("add_Ort")->forceActiveFocus(Qt::TabFocusReason);
    ui.key(Qt::Key_Enter);
    QTRY_VERIFY_WITH_TIMEOUT(ui.opened("file_locked_dialog"), 10000);
    QTRY_COMPARE(ui.focused(), ui.item("file_locked_retry"));
    other.reset();
    ui.key(Qt::Key_Return);
    QTRY_VERIFY(!ui.object("file_locked_dialog"));
    QTRY_VERIFY(!ui.object("add_entry_dialog"));
    QVERIFY(FileJob::wait_for_all());
    QTRY_COMPARE(ui.row_count(), 4);
    QVERIFY(read_bytes(ui.file("datenbank.csv")).endsWith(";Frau;Eva;Koch;Ring;5;Quorndel;00000\r\n"));
    QCOMPARE(read_bytes(ui.file("datenbank.csv")).count("Eva"), 1);
}

QTEST_MAIN(TestEntryFileLockedUi)
#include "test_entry_file_locked_ui.moc"
