// The record screen without a window: the handover, the details grid in its
// record order, the next resident, the way back to the overview and the
// entry.

#include "datensatz_screen_fixture.h"

// Drives the record screen through its public calls and compares its two models, the details grid
// and the list of QR codes, with files in a scratch folder. A handover fills the grid at once,
// while the codes come from a file job, so a test waits for the jobs before it counts codes. The
// error log serves as a second result: a test that expects a failure compares the whole list of
// records. The screen manager is shared, so the tests for the way back and the entry set up its
// screens and configuration themselves before acting.
class TestDatensatzScreen : public QObject, public DatensatzScreenFixture {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots of the test class itself, so the fixture's functions of the
    // same names have to be forwarded here. Without these lines no test would have its folder and
    // files.
    void initTestCase() { DatensatzScreenFixture::initTestCase(); }
    void init() { DatensatzScreenFixture::init(); }
    void cleanup() { DatensatzScreenFixture::cleanup(); }
    void built_without_a_resident();
    void handover_shows_the_resident();
    void details_follow_the_record_order_data();
    void details_follow_the_record_order();
    void handover_without_uuid_keeps_the_owner();
    void next_resident_never_sees_the_codes_before();
    void back_to_the_overview();
    void back_without_an_overview();
    void entry();
};

void TestDatensatzScreen::built_without_a_resident()
{
    // Removed before the screen exists, because building it already starts a load of the codes.
    QFile::remove(m_dir->file("qr.csv"));
    DatensatzScreen *screen = make_screen();
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(screen->name(), QString("datensatz_screen"));
    QCOMPARE(screen->get_selected_owner_uuid(), std::nullopt);
    QVERIFY(!screen->details_dict());
    QCOMPARE(screen->details()->rowCount(), 0);
    QCOMPARE(screen->qr_rv()->rowCount(), 0);
    // Built all the same; the missing file is in the log (two loads).
    QCOMPARE(LogWatch::instance().records(),
             QStringList(2, "ERROR - Fehler beim Lesen/Schreiben der qrcodes.csv: "
                            "qr.csv: Die Datei wurde nicht gefunden."));
}

void TestDatensatzScreen::handover_shows_the_resident()
{
    DatensatzScreen *screen = make_screen();
    // Attached while the grid is still empty, so it follows the signals of the handover itself. A
    // row change that is announced wrongly then fails the test even if the final contents are
    // right.
    QAbstractItemModelTester tester(screen->details(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // As the overview calls it, by name.
    QVERIFY(QMetaObject::invokeMethod(screen, "update_details", Q_ARG(database_file::Record, anna())));
    QVERIFY(FileJob::wait_for_all());

    QCOMPARE(screen->get_selected_owner_uuid(), std::optional<QString>(kAnna));
    QVERIFY(!screen->edit_mode());
    // In the file's column order, the UUID never among the fields.
    QCOMPARE(shown(*screen->details(), ResidentDetailsModel::ValueRole), kAnnaShown);
    QCOMPARE(screen->details()->index(0).data(ResidentDetailsModel::LabelRole).toString(), QString("Anrede:"));
    // The file also holds Ben's code c2; one row means the list is filtered by the owner.
    QCOMPARE(screen->qr_rv()->rowCount(), 1);
    QCOMPARE(screen->qr_rv()->index(0).data(QRRecycleView::CodeRole).toString(), QString("c1"));
}

void TestDatensatzScreen::details_follow_the_record_order_data()
{
    QTest::addColumn<database_file::Record>("record");
    QTest::addColumn<Entries>("rows");

    QTest::newRow("the register's order") << anna() << kAnnaShown;
    // With the UUID in the middle, field and row numbers drift apart: Vorname is field 2 of the
    // record but row 1 of the grid. A grid that merely skipped the first field would lose Ort and
    // show the UUID.
    QTest::newRow("another register's order, UUID amid")
            << database_file::Record{{"Ort", "Quorndel"}, {"UUID", kAnna}, {"Vorname", "Anna"}, {"Anrede", "Frau"}}
            << Entries{{"Ort", "Quorndel"}, {"Vorname", "Anna"}, {"Anrede", "Frau"}};
    database_file::Record reversed;
    // Prepending field by field turns the order round, so the UUID, first in Anna's record, ends
    // up last. The expected rows are turned the same way and have no UUID to begin with.
    for (const auto &field : anna())
        reversed.prepend(field);
    Entries reversed_rows;
    for (const auto &row : kAnnaShown)
        reversed_rows.prepend(row);
    QTest::newRow("reversed, UUID last") << reversed << reversed_rows;
}

void TestDatensatzScreen::details_follow_the_record_order()
{
    QFETCH(database_file::Record, record);
    QFETCH(Entries, rows);

    DatensatzScreen *screen = make_screen();
    screen->update_details(record);
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(shown(*screen->details(), ResidentDetailsModel::ValueRole), rows);
    // The label is the column name with a colon, "Ort" becoming "Ort:", and has to move together
    // with its value.
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(screen->details()->index(i).data(ResidentDetailsModel::LabelRole).toString(), rows[i].first + ':');
    screen->edit_data();  // the edit fields in the same order
    QCOMPARE(shown(*screen->details(), ResidentDetailsModel::TypedRole), rows);
    // The owner is found by the field's name and not by its position: the UUID stands first,
    // second or last in the three data rows.
    QCOMPARE(screen->get_selected_owner_uuid(), std::optional<QString>(kAnna));
    QCOMPARE(codes_of(*screen->qr_rv()), QStringList{"c1"});
}

void TestDatensatzScreen::handover_without_uuid_keeps_the_owner()
{
    DatensatzScreen *screen = make_screen();
    // On a fresh screen there is no earlier owner to keep, so an empty record leaves none.
    screen->update_details({});
    QCOMPARE(screen->get_selected_owner_uuid(), std::nullopt);
    screen->update_details(anna());
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(screen->qr_rv()->rowCount(), 1);
    // Edit mode is entered so that the empty handover below has something to end.
    screen->edit_data();

    // The file gains a second code of Anna's behind the screen's back. Only a new load can raise
    // the count from 1 to 2, which tells a reload from a list that was simply left alone.
    write_bytes(m_dir->file("qr.csv"), kQrCodes + "c3;" + kAnna.toUtf8() + ";t;u;s;p\r\n");
    screen->update_details({});
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(screen->details()->rowCount(), 0);
    QVERIFY(!screen->edit_mode());
    QCOMPARE(screen->get_selected_owner_uuid(), std::optional<QString>(kAnna));
    QCOMPARE(screen->qr_rv()->rowCount(), 2);  // reloaded for that owner
}

void TestDatensatzScreen::next_resident_never_sees_the_codes_before()
{
    DatensatzScreen *screen = make_screen();
    screen->update_details(anna());
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(codes_of(*screen->qr_rv()), QStringList{"c1"});
    QSignalSpy locked(screen->qr_rv(), &QRRecycleView::retryDialogRequested);

    {
        // The lock lasts as long as this block. Both handovers and their loads fall inside it, and
        // the retry after it finds the file free.
        LockHolderProcess other(m_dir->file("qr.csv"));
        QVERIFY(other.locked());
        // Anna's reload, still under way when Ben comes, is not Ben's to show:
        // only his own load's failure opens the dialog.
        screen->update_details(anna());
        screen->update_details(ben());
        // Before Ben's load has come back, Anna's code is gone.
        QCOMPARE(screen->qr_rv()->owner_uuid(), std::optional<QString>(kBen));
        QCOMPARE(screen->qr_rv()->rowCount(), 0);
        QVERIFY(screen->qr_rv()->original_data().isEmpty());

        QVERIFY(FileJob::wait_for_all());
        // Two loads were started against the lock, yet one request arrives: the result of a load
        // whose owner has been replaced is dropped, its failure included.
        QCOMPARE(locked.size(), 1);
        QCOMPARE(locked[0][0].toString(), QString("load_qr_data"));
        QCOMPARE(screen->qr_rv()->rowCount(), 0);  // the failed load shows nobody's codes
    }
    // The retry is given the same name that the request carried, and it loads for the owner of
    // now, hence c2 and not c1.
    screen->qr_rv()->retry("load_qr_data");  // the dialog's "Erneut versuchen"
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(locked.size(), 1);
    QCOMPARE(codes_of(*screen->qr_rv()), QStringList{"c2"});
    QCOMPARE(screen->get_selected_owner_uuid(), std::optional<QString>(kBen));
    // A held lock is answered with the dialog alone and leaves no record in the log.
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

void TestDatensatzScreen::back_to_the_overview()
{
    SharedScreenManager *sm = SharedScreenManager::instance();
    auto *overview = new Overview();
    // The overview is added first and is therefore the screen entered at the start; the record
    // screen has to be made current by hand before there is a way back to test.
    sm->add_screen(overview);
    DatensatzScreen *screen = make_screen();
    sm->set_current("datensatz_screen");
    screen->update_details(anna());
    screen->edit_data();

    screen->go_back();
    QCOMPARE(sm->current(), QString("main_screen"));
    QCOMPARE(overview->entered_from.last(), QString("right"));  // comes in from the left
    // The direction is "right" only while the overview is being entered and "left" again once
    // go_back has returned. Left unrestored, the next switch would slide the wrong way.
    QCOMPARE(sm->transition_direction(), QString("left"));
    QVERIFY(screen->edit_mode());  // nothing of the record is reset
    QCOMPARE(screen->get_selected_owner_uuid(), std::optional<QString>(kAnna));
}

void TestDatensatzScreen::back_without_an_overview()
{
    DatensatzScreen *screen = make_screen();
    QVERIFY(FileJob::wait_for_all());
    screen->go_back();
    QCOMPARE(SharedScreenManager::instance()->current(), QString("datensatz_screen"));
    // The direction is put back after a failed switch too, and the current screen stays as it was.
    QCOMPARE(SharedScreenManager::instance()->transition_direction(), QString("left"));
    QCOMPARE(LogWatch::instance().records(),
             QStringList{"ERROR - Fehler beim Wechsel zur Übersicht: No Screen with name \"main_screen\"."});
}

void TestDatensatzScreen::entry()
{
    SharedScreenManager *sm = SharedScreenManager::instance();
    // A width that is no whole number makes the entry fail before the title is set, so the title
    // stays empty and the reason goes to the log.
    sm->config() = IniFile::parse("[WINDOW]\nwidth = breit\nheight = 1080\nsize_set = False\n");
    DatensatzScreen *screen = make_screen();  // the first screen is entered at once
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(screen->title(), QString());
    QCOMPARE(LogWatch::instance().records(),
             QStringList{"ERROR - Fehler beim Betreten des DatensatzScreens: WINDOW/width ist keine ganze Zahl: breit"});

    // An empty configuration has no width to stumble over, so the same screen can be entered again
    // and this time gets its title.
    sm->config() = IniFile();
    screen->on_enter();
    QCOMPARE(screen->title(), QString("Devivorod Pellvik - Datensatz"));
}

QTEST_MAIN(TestDatensatzScreen)
#include "test_datensatz_screen.moc"
