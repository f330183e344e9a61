// The picker edit of a QR card on real files: the lookup that fills the
// dialog, the save through the card and the list's reload, locks held by
// another process with their retries, and the failures that only say so.

#include "core/file_job.h"
#include "core/locked_file.h"
#include "record/qr_card.h"
#include "record/qr_recycle_view.h"
#include "support/config_ini.h"
#include "support/file_size_limit.h"
#include "support/lock_holder_process.h"
#include "support/log_watch.h"
#include "support/sample_resident.h"
#include "support/scratch_dir.h"
#include "support/stdout_capture.h"

#include <QDir>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <list>

using namespace std::chrono_literals;

namespace {

const QString kBen = "8a1d2c3b-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
const QString kCode = "0b9e4a2c-7d1f-4e3a-8b6c-000000000001";
const QString kOther = "0b9e4a2c-7d1f-4e3a-8b6c-000000000002";
const QByteArray kConfig = config_ini("http://127.0.0.1:9", "db.csv", "qr.csv", "[USER]\n");
const QByteArray kHeader = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer";

// A row of five fields: no picker yet.
QByteArray five(const QString &code, const QString &owner = kAnna)
{
    return (code + ';' + owner + ";2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;gültig").toUtf8();
}

QByteArray six(const QString &code, const QByteArray &picker, const QString &owner = kAnna)
{
    return five(code, owner) + ';' + picker;
}

// The pickers the list shows for the code, in list order.
QStringList shown_pickers(const QRRecycleView &list, const QString &code)
{
    QStringList pickers;
    for (const csv::Row &row : list.table()) {
        if (row.value(0) == code)
            pickers.append(row.value(5));
    }
    return pickers;
}

}  // namespace

class TestPicker : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void lookup_fills_the_dialog_data();
    void lookup_fills_the_dialog();
    void lookup_retry_fills_the_dialog_data();
    void lookup_retry_fills_the_dialog();
    void a_second_press_during_the_lookup_opens_no_second_dialog();
    void save_through_the_card_data();
    void save_through_the_card();
    void save_meets_a_lock_and_retries_once();
    void save_failures_are_told_data();
    void save_failures_are_told();

private:
    // The card of `code` in the list of Anna's codes, its pencil pressed.
    PickerDialog *start(const QString &code = kCode);
    // The same, the lookup done.
    PickerDialog *open(const QString &code = kCode);
    QString path() const { return m_dir->file("qr.csv"); }

    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<QRRecycleView> m_list;
    std::unique_ptr<QRCard> m_card;
};

void TestPicker::initTestCase()
{
    LogWatch::instance();
    LockedFile::set_lock_wait(200ms);
}

void TestPicker::init()
{
    m_dir = std::make_unique<ScratchDir>();
    write_bytes(m_dir->file("config.ini"), kConfig);
    m_list = std::make_unique<QRRecycleView>(kAnna);
    m_card = std::make_unique<QRCard>();
    m_card->set_list(m_list.get());
    QVERIFY(FileJob::wait_for_all());  // the list's first load, of no file yet
    LogWatch::instance().mark();
}

void TestPicker::cleanup()
{
    QVERIFY(FileJob::wait_for_all());  // none outlives its folder
    m_card.reset();
    m_list.reset();
    m_dir.reset();
}

PickerDialog *TestPicker::start(const QString &code)
{
    m_list->load_qr_data();
    if (!FileJob::wait_for_all())
        return nullptr;
    m_card->set_fields(QStringList{code, kAnna, "2024-07-29T08:15:30.123Z", "kein Aktualisierungsdatum", "gültig"});
    PickerDialog *picker = m_card->open_edit_dialog();
    // Shown at once, resting while the lookup runs.
    if (!picker || picker->current_editing_uuid() != code || !picker->shown() || !picker->job()->running())
        return nullptr;
    return picker;
}

PickerDialog *TestPicker::open(const QString &code)
{
    PickerDialog *picker = start(code);
    if (!picker || !FileJob::wait_for_all() || !picker->shown())
        return nullptr;
    return picker;
}

void TestPicker::lookup_fills_the_dialog_data()
{
    QTest::addColumn<QByteArray>("file");  // "-": none, "/": a folder
    QTest::addColumn<QString>("lock");     // held by another process: "shared", "exclusive" or none
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("console");  // the line about the file, if any
    QTest::addColumn<int>("locked_dialogs");
    QTest::addColumn<QString>("log");      // the start of the error log's record, if any

    const QByteArray file = kHeader + "\r\n" + six(kOther, "Udo") + "\r\n" + six(kCode, "Ede") + "\n";
    QTest::newRow("the code's picker") << file << "" << "Ede" << "" << 0 << "";
    QTest::newRow("a five-field row: empty") << kHeader + "\n" + five(kCode) + "\n" << "" << "" << "" << 0 << "";
    QTest::newRow("missing file: empty, the console says so")
            << QByteArray("-") << "" << "" << "Die Datei qr.csv wurde nicht gefunden." << 0 << "";
    QTest::newRow("a shared lock elsewhere does not hinder it") << file << "shared" << "Ede" << "" << 0 << "";
    QTest::newRow("an exclusive lock elsewhere: the file-locked dialog, the field empty")
            << file << "exclusive" << "" << "" << 1 << "";
    QTest::newRow("not UTF-8: empty, logged")
            << kHeader + "\n" + six(kCode, "M\xfcller") + "\n" << "" << "" << "" << 0
            << "ERROR - Fehler beim Lesen des Abholers: qr.csv: Die Datei ist nicht im Format UTF-8 gespeichert.";
    QTest::newRow("a folder: empty, logged")
            << QByteArray("/") << "" << "" << "" << 0 << "ERROR - Fehler beim Lesen des Abholers: qr.csv";
}

void TestPicker::lookup_fills_the_dialog()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, lock);
    QFETCH(QString, name);
    QFETCH(QString, console);
    QFETCH(int, locked_dialogs);
    QFETCH(QString, log);

    if (file == "/")
        QVERIFY(QDir(m_dir->path()).mkdir("qr.csv"));
    else if (file != "-")
        write_bytes(path(), file);
    std::unique_ptr<LockHolderProcess> other;
    if (!lock.isEmpty()) {
        other = std::make_unique<LockHolderProcess>(path(), lock);
        QVERIFY(other->locked());
    }

    StdoutCapture out;
    QPointer<PickerDialog> picker = start();
    QVERIFY(picker);
    QSignalSpy locked(picker.data(), &PickerDialog::retryDialogRequested);
    QVERIFY(FileJob::wait_for_all());
    const QStringList lines = out.lines();
    QVERIFY(picker->shown());
    QCOMPARE(picker->name(), name);
    QCOMPARE(locked.size(), locked_dialogs);
    if (locked_dialogs > 0)
        QCOMPARE(locked[0][0].toString(), QString("get_current_picker_name"));
    QStringList about_the_file;
    for (const QString &line : lines) {
        if (line.startsWith("Die Datei "))
            about_the_file.append(line);
    }
    QCOMPARE(about_the_file, console.isEmpty() ? QStringList() : QStringList{console});
    // The list's own load logs a file it cannot show; the lookup adds its own record.
    const QStringList records = LogWatch::instance().records().filter("Abholer");
    QCOMPARE(records.size(), log.isEmpty() ? 0 : 1);
    if (!log.isEmpty())
        QVERIFY2(records[0].startsWith(log), qPrintable(records[0]));
}

void TestPicker::lookup_retry_fills_the_dialog_data()
{
    QTest::addColumn<bool>("typed");  // typed into the dialog, which stays open, else closed first
    QTest::addColumn<QString>("name");

    QTest::newRow("closed, then Erneut versuchen: shown again, filled") << false << "Ede";
    QTest::newRow("still open and typed into: the typed name stays") << true << "Eva";
}

void TestPicker::lookup_retry_fills_the_dialog()
{
    QFETCH(bool, typed);
    QFETCH(QString, name);

    write_bytes(path(), kHeader + "\n" + six(kCode, "Ede") + "\n");
    QObject locked_dialog;  // the file-locked dialog on screen keeps the edit
    QPointer<PickerDialog> picker;
    {
        LockHolderProcess other(path());
        QVERIFY(other.locked());
        picker = start();
        QVERIFY(picker);
        QSignalSpy locked(picker.data(), &PickerDialog::retryDialogRequested);
        connect(picker, &PickerDialog::retryDialogRequested, &locked_dialog,
                [&] { picker->keep_while_open(&locked_dialog); });
        QVERIFY(FileJob::wait_for_all());
        QCOMPARE(locked.size(), 1);
        QVERIFY(picker->shown());
        QCOMPARE(picker->name(), QString());
    }
    if (typed)
        picker->set_name("Eva");
    else
        picker->dismiss_dialog();
    QVERIFY(picker);  // held by the file-locked dialog
    QCOMPARE(picker->shown(), typed);

    picker->retry("get_current_picker_name");
    QVERIFY(FileJob::wait_for_all());
    QVERIFY(picker->shown());
    QCOMPARE(picker->name(), name);
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

void TestPicker::a_second_press_during_the_lookup_opens_no_second_dialog()
{
    write_bytes(path(), kHeader + "\n" + six(kCode, "Ede") + "\n");
    QPointer<PickerDialog> first;
    {
        LockHolderProcess other(path());
        QVERIFY(other.locked());
        first = start();
        QVERIFY(first);
        QCOMPARE(m_card->open_edit_dialog(), first.data());  // still waiting for the lock
    }
    QVERIFY(FileJob::wait_for_all());
    QVERIFY(first->shown());
    QPointer<PickerDialog> second = m_card->open_edit_dialog();  // a dialog of its own, once the first is shown
    QVERIFY(second && second != first);
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(second->name(), QString("Ede"));
}

void TestPicker::save_through_the_card_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("after");

    const QByteArray ben = six(kOther, "\"Udo; sen.\"", kBen);
    QTest::newRow("CR LF and LF lines: all LF afterwards, the other rows unchanged")
            << kHeader + "\r\n" + six(kCode, "Ede") + "\n" + ben + "\r\n" + six(kOther, "Ida") + "\r\n"
            << "Peter Schneider"
            << kHeader + "\n" + six(kCode, "Peter Schneider") + "\n" + ben + "\n" + six(kOther, "Ida") + "\n";
    QTest::newRow("a five-field row gets the name as its sixth")
            << kHeader + "\r\n" + five(kCode) + "\r\n" << "Ede" << kHeader + "\n" + six(kCode, "Ede") + "\n";
    QTest::newRow("every row of duplicate UUIDs")
            << kHeader + "\n" + six(kCode, "Ede") + "\n" + six(kOther, "Ida") + "\n" + six(kCode, "Udo") + "\n"
            << "Eva" << kHeader + "\n" + six(kCode, "Eva") + "\n" + six(kOther, "Ida") + "\n" + six(kCode, "Eva") + "\n";
    QTest::newRow("separator, quotes and leading blanks stored exactly")
            << kHeader + "\n" + six(kCode, "Ede") + "\n" << "  Meier; \"Ede\" "
            << kHeader + "\n" + six(kCode, "\"  Meier; \"\"Ede\"\" \"") + "\n";
    QTest::newRow("an empty name empties the field")
            << kHeader + "\n" + six(kCode, "Ede") + "\n" << "" << kHeader + "\n" + six(kCode, "") + "\n";
}

void TestPicker::save_through_the_card()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, name);
    QFETCH(QByteArray, after);

    write_bytes(path(), before);
    QPointer<PickerDialog> picker = open();
    QVERIFY(picker);
    QSignalSpy reloaded(m_list.get(), &QAbstractItemModel::modelReset);
    picker->set_name(name);  // as the field passes on what is typed
    picker->save_picker_name();
    QVERIFY(picker->shown());  // until the save is done
    QVERIFY(FileJob::wait_for_all());

    QCOMPARE(read_bytes(path()), after);
    QCOMPARE(reloaded.size(), 1);
    QVERIFY(!shown_pickers(*m_list, kCode).isEmpty());
    for (const QString &shown : shown_pickers(*m_list, kCode))
        QCOMPARE(shown, name);
    QTRY_VERIFY(!picker);  // closed, nothing left to do: the edit is gone
    QCOMPARE(LogWatch::instance().records(), QStringList());

    // Read back whole by the next opening.
    picker = open();
    QVERIFY(picker);
    QCOMPARE(picker->name(), name);
    picker->dismiss_dialog();
    QTRY_VERIFY(!picker);
    QCOMPARE(read_bytes(path()), after);
}

void TestPicker::save_meets_a_lock_and_retries_once()
{
    const QByteArray before = kHeader + "\r\n" + six(kCode, "Ede") + "\r\n" + six(kOther, "Ida") + "\r\n";
    write_bytes(path(), before);
    QPointer<PickerDialog> picker = open();
    QVERIFY(picker);
    // What the view does with the request: a dialog on screen that keeps the edit.
    std::list<QObject> locked_dialogs;
    connect(picker, &PickerDialog::retryDialogRequested, picker,
            [&] { picker->keep_while_open(&locked_dialogs.emplace_back()); });
    QSignalSpy locked(picker.data(), &PickerDialog::retryDialogRequested);
    QSignalSpy list_locked(m_list.get(), &QRRecycleView::retryDialogRequested);
    QSignalSpy reloaded(m_list.get(), &QAbstractItemModel::modelReset);
    picker->set_name("Udo");
    {
        LockHolderProcess other(path());
        QVERIFY(other.locked());
        picker->save_picker_name();
        QVERIFY(FileJob::wait_for_all());
        QCOMPARE(locked.size(), 1);
        QCOMPARE(locked[0][0].toString(), QString("save_changes_to_csv"));
        QVERIFY(!picker->shown());
        QCOMPARE(read_bytes(path()), before);
        // Nothing was written: the list does not reload into the same lock
        // and its own file-locked dialog.
        QCOMPARE(list_locked.size(), 0);
        QCOMPARE(reloaded.size(), 0);

        // Still held: a further dialog.
        picker->retry("save_changes_to_csv");
        QVERIFY(FileJob::wait_for_all());
        QCOMPARE(locked.size(), 2);
        QCOMPARE(read_bytes(path()), before);
    }
    picker->set_name("Anders");  // whatever the field holds now, the retry saves what was asked for
    picker->retry("save_changes_to_csv");
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(locked.size(), 2);
    QCOMPARE(read_bytes(path()), kHeader + "\n" + six(kCode, "Udo") + "\n" + six(kOther, "Ida") + "\n");
    QCOMPARE(reloaded.size(), 1);  // the save ran once, the list reloaded once
    QCOMPARE(shown_pickers(*m_list, kCode), QStringList{"Udo"});
    QVERIFY(!picker->shown());

    // The edit lasts while one of its dialogs is on screen.
    locked_dialogs.pop_front();
    QTest::qWait(20);
    QVERIFY(picker);
    locked_dialogs.clear();
    QTRY_VERIFY(!picker);
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

void TestPicker::save_failures_are_told_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("reason");  // its start

    QTest::newRow("missing file") << "missing" << "qr.csv: Die Datei wurde nicht gefunden.";
    QTest::newRow("not UTF-8") << "not UTF-8" << "qr.csv: Die Datei ist nicht im Format UTF-8 gespeichert.";
#ifdef Q_OS_UNIX
    QTest::newRow("a full disk") << "full disk" << "qr.csv";
#endif
}

void TestPicker::save_failures_are_told()
{
    QFETCH(QString, failure);
    QFETCH(QString, reason);

    // Larger than the error log grows in this run, which the full disk
    // must leave room for.
    QByteArray before = kHeader + "\n" + six(kCode, "Ede") + "\n";
    for (int i = 0; i < 300; ++i)
        before += six(kOther, "Ida", kBen) + "\n";
    write_bytes(path(), before);
    QPointer<PickerDialog> picker = open();
    QVERIFY(picker);
    QObject alert;
    connect(picker, &PickerDialog::alertRequested, &alert, [&] { picker->keep_while_open(&alert); });
    QSignalSpy alerts(picker.data(), &PickerDialog::alertRequested);
    QSignalSpy locked(picker.data(), &PickerDialog::retryDialogRequested);
    QSignalSpy reloaded(m_list.get(), &QAbstractItemModel::modelReset);

    if (failure == "missing")
        QVERIFY(QFile::remove(path()));
    else if (failure == "not UTF-8")
        write_bytes(path(), before += "M\xfcller\n");
    picker->set_name(QString(200, u'x'));
    {
#ifdef Q_OS_UNIX
        std::unique_ptr<FileSizeLimit> full;
        if (failure == "full disk")
            full = std::make_unique<FileSizeLimit>(before.size() + 10);
#endif
        picker->save_picker_name();
        QVERIFY(FileJob::wait_for_all());
    }
    QCOMPARE(alerts.size(), 1);
    const QString told = alerts[0][0].toString();
    QVERIFY2(told.startsWith("Der Abholer konnte nicht gespeichert werden: " + reason), qPrintable(told));
    QCOMPARE(locked.size(), 0);
    QVERIFY(!picker->shown());
    QCOMPARE(reloaded.size(), 1);
    QCOMPARE(read_bytes(path()), failure == "missing" ? QByteArray() : before);
    const QString logged = told.mid(QString("Der Abholer konnte nicht gespeichert werden: ").size());
    QCOMPARE(LogWatch::instance().records().filter("Abholer"),
             QStringList{"ERROR - Fehler beim Speichern des Abholers: " + logged});
    QVERIFY(picker);  // while the alert is on screen
}

QTEST_MAIN(TestPicker)
#include "test_picker.moc"
