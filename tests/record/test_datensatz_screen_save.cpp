// The record screen's edit mode without a window: edit and cancel, and the
// save against real files, rows added meanwhile, a lock held by another
// process and a failed write.

#include "datensatz_screen_fixture.h"

// Takes the record screen through edit mode and compares the database file byte by byte
// afterwards. A handover fills the grid, editing copies its values into typed texts, and saving
// sends these to a file job that works on the file as it stands then, not as it was at the
// handover. Edit mode ends only with a cancel or a successful save, so after a lock or a failure
// the typed texts are still there for another attempt. Spies have to be in place before the save
// is started.
class TestDatensatzScreenSave : public QObject, public DatensatzScreenFixture {
    Q_OBJECT

private slots:
    void initTestCase() { DatensatzScreenFixture::initTestCase(); }
    void init() { DatensatzScreenFixture::init(); }
    void cleanup() { DatensatzScreenFixture::cleanup(); }
    void edit_and_cancel();
    void save_writes_the_typed_values();
    void save_keeps_rows_added_meanwhile();
    void save_against_a_lock_held_elsewhere();
    void save_failure_keeps_the_typed_texts();
};

void TestDatensatzScreenSave::edit_and_cancel()
{
    DatensatzScreen *screen = make_screen();
    screen->update_details(anna());
    screen->edit_data();
    QVERIFY(screen->edit_mode());
    QCOMPARE(shown(*screen->details(), ResidentDetailsModel::TypedRole), kAnnaShown);

    type(*screen->details(), "Vorname", "Anne");
    screen->edit_data();  // again: every field back to the record's value
    QCOMPARE(shown(*screen->details(), ResidentDetailsModel::TypedRole), kAnnaShown);

    type(*screen->details(), "Vorname", "Anne");
    screen->cancel_edit();
    QVERIFY(!screen->edit_mode());
    QCOMPARE(shown(*screen->details(), ResidentDetailsModel::ValueRole), kAnnaShown);
    // Neither editing nor cancelling touches the file.
    QCOMPARE(read_bytes(m_dir->file("db.csv")), kHeader + kAnnaRow + kBenRow);
}

void TestDatensatzScreenSave::save_writes_the_typed_values()
{
    DatensatzScreen *screen = make_screen();
    screen->update_details(anna());
    screen->edit_data();
    // The semicolon is also the file's separator, so this value has to come out in quotes. The
    // emptied Hausnummer has to remain as an empty field, or the columns after it would shift.
    type(*screen->details(), "Strasse", "Am Markt; Hinterhaus");
    type(*screen->details(), "Hausnummer", "");
    QSignalSpy alerts(screen, &DatensatzScreen::alertRequested);
    screen->save_details();
    // The record takes the typed values at once; the grid waits for the save.
    QCOMPARE(screen->details_dict()->value(4), (QPair<QString, QString>("Strasse", "Am Markt; Hinterhaus")));
    QVERIFY(screen->edit_mode());
    QVERIFY(FileJob::wait_for_all());

    QCOMPARE(alerts.size(), 0);
    QVERIFY(!screen->edit_mode());
    QCOMPARE(read_bytes(m_dir->file("db.csv")),
             kHeader + kAnna.toUtf8() + ";Frau;Anna;Schneider;\"Am Markt; Hinterhaus\";;Quorndel;04711\r\n" + kBenRow);
    Entries expected = kAnnaShown;
    // Strasse is row 3 here but field 4 in details_dict, since the record counts the UUID as field
    // 0 and the grid leaves it out.
    expected[3].second = "Am Markt; Hinterhaus";
    expected[4].second = "";
    QCOMPARE(shown(*screen->details(), ResidentDetailsModel::ValueRole), expected);
    QCOMPARE(screen->details_dict()->value(4), (QPair<QString, QString>("Strasse", "Am Markt; Hinterhaus")));
}

void TestDatensatzScreenSave::save_keeps_rows_added_meanwhile()
{
    DatensatzScreen *screen = make_screen();
    screen->update_details(anna());
    screen->edit_data();
    type(*screen->details(), "Vorname", "Anne");
    // Another workstation adds a resident and edits Ben after the handover.
    const QByteArray carl = "5c4b3a29-1d0e-4f8a-9b7c-6d5e4f3a2b1c;Herr;Carl;Ott;Weg;1;Quorndel;04713\r\n";
    // The replacement works on a copy, because QByteArray::replace changes the array it is called
    // on and kBenRow is a constant shared by the tests.
    write_bytes(m_dir->file("db.csv"), kHeader + kAnnaRow + QByteArray(kBenRow).replace("Am Hang", "Talweg") + carl);
    screen->save_details();
    QVERIFY(FileJob::wait_for_all());
    // Only Anna's row differs from what the other workstation wrote. A save that wrote back the
    // rows known at the handover would lose Carl and return Ben to "Am Hang". The separators in
    // ";Anna;" limit the replacement to a whole field.
    QCOMPARE(read_bytes(m_dir->file("db.csv")),
             kHeader + QByteArray(kAnnaRow).replace(";Anna;", ";Anne;")
                     + QByteArray(kBenRow).replace("Am Hang", "Talweg") + carl);
}

void TestDatensatzScreenSave::save_against_a_lock_held_elsewhere()
{
    DatensatzScreen *screen = make_screen();
    screen->update_details(anna());
    screen->edit_data();
    type(*screen->details(), "Vorname", "Anne");
    // The spy sits on the list of codes, not on the screen: a save that meets a lock asks for the
    // dialog through the list, under the name of the list's own load. That name does not stand for
    // the save, which is why the save is started afresh further down.
    QSignalSpy locked(screen->qr_rv(), &QRRecycleView::retryDialogRequested);
    QSignalSpy alerts(screen, &DatensatzScreen::alertRequested);

    LockHolderProcess other(m_dir->file("db.csv"));
    QVERIFY(other.locked());
    screen->save_details();
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(locked.size(), 1);
    QCOMPARE(locked[0][0].toString(), QString("load_qr_data"));
    QCOMPARE(alerts.size(), 0);
    QVERIFY(screen->edit_mode());
    // Row 1 is Vorname. The second save relies on this text, as nothing is typed again in between.
    QCOMPARE(screen->details()->typed_entries().value(1).second, QString("Anne"));
    QCOMPARE(read_bytes(m_dir->file("db.csv")), kHeader + kAnnaRow + kBenRow);

    // Released by hand, because the second save belongs to the same test and the holder would
    // otherwise keep the file until the end of the function.
    other.release();
    screen->save_details();  // "Speichern" again once the file is free
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(alerts.size(), 0);
    QVERIFY(!screen->edit_mode());
    QVERIFY(read_bytes(m_dir->file("db.csv")).contains(";Anne;"));
}

void TestDatensatzScreenSave::save_failure_keeps_the_typed_texts()
{
    DatensatzScreen *screen = make_screen();
    screen->update_details(anna());
    screen->edit_data();
    type(*screen->details(), "Vorname", "Anne");
    // The file stays readable and unlocked; only the row with Anna's UUID is gone. The save must
    // neither append her again nor change Ben's row.
    write_bytes(m_dir->file("db.csv"), kHeader + kBenRow);  // removed by another workstation
    QSignalSpy alerts(screen, &DatensatzScreen::alertRequested);
    screen->save_details();
    QVERIFY(FileJob::wait_for_all());

    QCOMPARE(alerts.size(), 1);
    QCOMPARE(alerts[0][0].toString(),
             QString("Der Datensatz steht nicht mehr in der Datenbankdatei; er wurde inzwischen entfernt. "
                     "Die Änderungen wurden nicht gespeichert."));
    // Edit mode stays on, so the text that could not be saved remains in view behind the alert.
    QVERIFY(screen->edit_mode());
    QCOMPARE(screen->details()->typed_entries().value(1).second, QString("Anne"));
    QCOMPARE(read_bytes(m_dir->file("db.csv")), kHeader + kBenRow);
}

QTEST_MAIN(TestDatensatzScreenSave)
#include "test_datensatz_screen_save.moc"
