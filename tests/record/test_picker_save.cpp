// The picker edit's save on real files: through the card and the list's
// reload, a lock held by another process with its retry, and the failures
// that only say so.

#include "picker_fixture.h"

class TestPickerSave : public QObject, public PickerFixture {
    Q_OBJECT

private slots:
    void initTestCase() { PickerFixture::initTestCase(); }
    void init() { PickerFixture::init(); }
    void cleanup() { PickerFixture::cleanup(); }
    void save_through_the_card_data();
    void save_through_the_card();
    void save_meets_a_lock_and_retries_once();
    void save_failures_are_told_data();
    void save_failures_are_told();
};

void TestPickerSave::save_through_the_card_data()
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

void TestPickerSave::save_through_the_card()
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

void TestPickerSave::save_meets_a_lock_and_retries_once()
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

void TestPickerSave::save_failures_are_told_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("reason");  // its start

    QTest::newRow("missing file") << "missing" << "qr.csv: Die Datei wurde nicht gefunden.";
    QTest::newRow("not UTF-8") << "not UTF-8" << "qr.csv: Die Datei ist nicht im Format UTF-8 gespeichert.";
#ifdef Q_OS_UNIX
    QTest::newRow("a full disk") << "full disk" << "qr.csv";
#endif
}

void TestPickerSave::save_failures_are_told()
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

QTEST_MAIN(TestPickerSave)
#include "test_picker_save.moc"
