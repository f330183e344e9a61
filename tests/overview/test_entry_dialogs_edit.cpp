// The edit dialog on real files: the stored values it shows and saves, the
// rows and fields it keeps, the search every reload applies, and a failed
// write. Saves run as background file jobs: each step waits for them to be
// applied, and while one runs the dialog stays as it is.

#include "entry_dialogs_fixture.h"

// Edits stored rows through EditEntryPopup and checks that the database file and RV's list agree
// afterwards. A dialog is opened either as a user would, by select_row() and menu_callback() with
// the popup taken from editEntryOpened, or directly from a row of original_data(). The dialog's
// texts leave out the UUID, so text 1 is field 2 of the stored row. original_data() counts rows in
// file order, while entry() and select_row() count them as shown: newest first without a search,
// in file order with one. save_entry() only starts a job, so results are read after
// FileJob::wait_for_all().
class TestEntryDialogsEdit : public QObject, public EntryDialogsFixture {
    Q_OBJECT

private slots:
    // Slots of this class, as Qt Test looks for them here; the work is done in the fixture.
    void initTestCase() { EntryDialogsFixture::initTestCase(); }
    void init() { EntryDialogsFixture::init(); }
    void cleanup() { EntryDialogsFixture::cleanup(); }
    void edit_shows_and_saves_the_stored_values();
    void edit_keeps_rows_others_added();
    void edit_keeps_fields_it_does_not_show_data();
    void edit_keeps_fields_it_does_not_show();
    void every_reload_applies_the_search_data();
    void every_reload_applies_the_search();
    void edit_failure_stays_open_data();
    void edit_failure_stays_open();
};

void TestEntryDialogsEdit::edit_shows_and_saves_the_stored_values()
{
    // Blanks around Frau, quotes inside a quoted field, a bare comma and a quoted semicolon: a
    // dialog that trimmed or unquoted wrongly would show it in texts() and again in the saved
    // bytes.
    const QByteArray odd = "k7; Frau ;\"Eva \"\"E\"\"\";Koch, Weber;\"Weg; 1\";2;Ort;3\r\n";
    write_bytes(db(), three_rows() + odd);
    m_rv->load_csv_data();
    QVERIFY(FileJob::wait_for_all());
    // Only k7 has "eva" in Vorname, whatever the case, so it is the single row shown and row 0
    // below.
    m_rv->set_search_text(1, "eva");
    m_rv->select_row(0);
    QSignalSpy opened(m_rv.get(), &RV::editEntryOpened);
    m_rv->menu_callback("Bearbeiten");
    auto *popup = opened.at(0).at(0).value<EditEntryPopup *>();
    QCOMPARE(popup->texts(), (QStringList{" Frau ", "Eva \"E\"", "Koch, Weber", "Weg; 1", "2", "Ort", "3"}));

    QSignalSpy closed(popup, &EditEntryPopup::closeRequested);
    popup->save_entry();  // unchanged: the file stays as it was
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(closed.count(), 1);
    QCOMPARE(read_bytes(db()), three_rows() + odd);
    QCOMPARE(shown(*m_rv), QStringList{"k7"});  // the search still applies

    m_rv->set_search_text(1, "");
    // With the search cleared the order is k7, c3, b2, a1, which makes c3 row 1.
    m_rv->select_row(1);  // c3, newest first
    m_rv->menu_callback("Bearbeiten");
    // The second signal brings a new popup; the first one closed after its save and must not be
    // used again.
    popup = opened.at(1).at(0).value<EditEntryPopup *>();
    // The trailing tab has to reach the file and the list: texts are saved as typed.
    popup->set_text(2, "Schulz-Lang\t");
    popup->set_text(6, "");  // saved empty, without an alert
    popup->save_entry();
    QVERIFY(FileJob::wait_for_all());
    // c3 keeps its place and its quoted Strasse, ends in a bare semicolon for the emptied
    // Postleitzahl, and the rows around it stay the same byte for byte.
    QCOMPARE(read_bytes(db()),
             kHeader + kAnna + kBernd + "c3;Frau;Carla;Schulz-Lang\t;\"Weg; Hof\";7;Nordheim;\r\n" + odd);
    QCOMPARE(m_rv->entry(1), (QStringList{"c3", "Frau", "Carla", "Schulz-Lang\t", "Weg; Hof", "7", "Nordheim", ""}));
    QCOMPARE(m_rv->rowCount(), 4);  // the full list again
}

void TestEntryDialogsEdit::edit_keeps_rows_others_added()
{
    // Appended to the file without a reload, so the list in memory does not know n9. A save that
    // wrote out the list would drop the row; it has to change a1 within the file as it is now.
    database_file::append(db(), {"n9", "Frau", "Neu", "Ko", "Weg", "1", "Ort", "0"});  // another workstation
    auto *popup = new EditEntryPopup(m_rv.get(), m_rv->original_data().row(0), m_rv.get());
    popup->set_text(1, "Annette");
    popup->save_entry();
    QVERIFY(FileJob::wait_for_all());
    // replace() changes the array it is called on, hence the copy of kAnna.
    QCOMPARE(read_bytes(db()), kHeader + QByteArray(kAnna).replace("Anna", "Annette") + kBernd + kCarla
                                   + "n9;Frau;Neu;Ko;Weg;1;Ort;0\r\n");
    // Row 0 is a1 in file order, and its Vorname was updated in memory without a new load.
    QCOMPARE(m_rv->original_data().row(0).value(2), QString("Annette"));
    QCOMPARE(m_rv->original_data().row_count(), 3);  // n9 shows after the next load
}

void TestEntryDialogsEdit::edit_keeps_fields_it_does_not_show_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<int>("column");  // the field typed in; -1: none
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("saved");

    // The ninth field has no column in the dialog, and its semicolon and quotes must be quoted
    // again when the row is rewritten.
    const QByteArray nine = "n9;Frau;Nina;Neun;Weg;9;Ort;09;\"Notiz; mit \"\"Zitat\"\"\"\r\n";
    QTest::newRow("nine fields, one changed")
            << nine << 1 << "Nora" << QByteArray(nine).replace("Nina", "Nora");
    QTest::newRow("nine fields, none changed") << nine << -1 << QString() << nine;
    // Text 6 is Postleitzahl, the eighth field, which goes from 09 to 10. The empty ninth must
    // stay, or "zehn" would move up one place.
    QTest::newRow("ten fields, the ninth empty")
            << QByteArray("n9;Frau;Nina;Neun;Weg;9;Ort;09;;zehn\r\n") << 6 << "10"
            << QByteArray("n9;Frau;Nina;Neun;Weg;9;Ort;10;;zehn\r\n");
    // Four fields are stored; text 3 becomes the fifth, and the row is filled up with empty fields
    // to the eight of the header.
    QTest::newRow("a short row gets the fields typed in")
            << QByteArray("n9;Frau;Kurz;Zeile\r\n") << 3 << "Weg"
            << QByteArray("n9;Frau;Kurz;Zeile;Weg;;;\r\n");
}

void TestEntryDialogsEdit::edit_keeps_fields_it_does_not_show()
{
    QFETCH(QByteArray, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QByteArray, saved);

    write_bytes(db(), three_rows() + row);
    m_rv->load_csv_data();
    QVERIFY(FileJob::wait_for_all());
    m_rv->select_row(0);  // newest first: n9
    QSignalSpy opened(m_rv.get(), &RV::editEntryOpened);
    m_rv->menu_callback("Bearbeiten");
    QCOMPARE(opened.count(), 1);
    auto *popup = opened.at(0).at(0).value<EditEntryPopup *>();
    // With column -1 nothing is typed, and the save must leave the row as it was.
    if (column >= 0)
        popup->set_text(column, text);
    QSignalSpy closed(popup, &EditEntryPopup::closeRequested);
    popup->save_entry();
    QVERIFY(FileJob::wait_for_all());

    QCOMPARE(closed.count(), 1);
    QCOMPARE(read_bytes(db()), three_rows() + saved);
    // The list holds what the file holds.
    const QStringList in_memory = m_rv->entry(0);
    m_rv->load_csv_data();
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(m_rv->entry(0), in_memory);
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

void TestEntryDialogsEdit::every_reload_applies_the_search_data()
{
    QTest::addColumn<QString>("step");       // load, add or edit
    QTest::addColumn<QString>("search");     // in Nachname
    QTest::addColumn<QString>("nachname");   // of the row loaded or added, or of b2 edited
    QTest::addColumn<QStringList>("shown");  // "new": the row loaded or added

    // "meier" is found anywhere in the name, so Meier, Obermeier and Neumeier match. A search
    // lists rows in file order, which puts the new row last; without one it comes first.
    QTest::newRow("load, found") << "load" << "meier" << "Neumeier" << QStringList{"a1", "b2", "new"};
    QTest::newRow("load, not found") << "load" << "meier" << "Koch" << QStringList{"a1", "b2"};
    QTest::newRow("load, no search") << "load" << "" << "Koch" << QStringList{"new", "c3", "b2", "a1"};
    QTest::newRow("add, found") << "add" << "MEIER" << "Neumeier" << QStringList{"a1", "b2", "new"};
    QTest::newRow("add, not found") << "add" << "meier" << "Koch" << QStringList{"a1", "b2"};
    QTest::newRow("add, no search") << "add" << "" << "Koch" << QStringList{"new", "c3", "b2", "a1"};
    // b2 turns from Obermeier into Schulte and now matches "schul" beside c3's Schulz. In the next
    // row it becomes Ober and drops out of the "meier" search.
    QTest::newRow("edit, now found") << "edit" << "schul" << "Schulte" << QStringList{"b2", "c3"};
    QTest::newRow("edit, no longer found") << "edit" << "meier" << "Ober" << QStringList{"a1"};
    QTest::newRow("edit, no search") << "edit" << "" << "Ober" << QStringList{"c3", "b2", "a1"};
}

void TestEntryDialogsEdit::every_reload_applies_the_search()
{
    QFETCH(QString, step);
    QFETCH(QString, search);
    QFETCH(QString, nachname);
    QFETCH(QStringList, shown);

    m_rv->set_search_text(2, search);
    // The UUID that stands for "new" in the expected rows: fixed for the load, replaced by the
    // generated one for the add, unused for the edit.
    QString added = "d4";
    if (step == "load") {
        database_file::append(db(), {"d4", "Herr", "Dirk", nachname, "Weg", "1", "Ort", "2"});  // another workstation
        m_rv->load_csv_data();
    } else if (step == "add") {
        auto *popup = new AddEntryPopup(m_rv.get(), m_rv.get());
        for (int i = 0; i < 5; ++i)
            popup->set_text(i, "x");
        popup->set_text(2, nachname);
        popup->save_entry();
        // Read before the wait below, as the popup goes once its save is applied.
        added = popup->new_entry().value(0);
    } else {
        // Row 1 in file order is b2, whatever the search shows at the moment.
        auto *popup = new EditEntryPopup(m_rv.get(), m_rv->original_data().row(1), m_rv.get());
        popup->set_text(2, nachname);
        popup->save_entry();
    }
    QVERIFY(FileJob::wait_for_all());

    // Anchored at both ends, so only the entry that is exactly "new" is replaced.
    shown.replaceInStrings(QRegularExpression("^new$"), added);
    // The local variable hides the function of the same name, hence the leading colons.
    QCOMPARE(::shown(*m_rv), shown);
    QCOMPARE(m_rv->search_texts().value(2), search);
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

void TestEntryDialogsEdit::edit_failure_stays_open_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QByteArray>("file_now");

    QTest::newRow("locked by another workstation") << true << three_rows();
    // The byte E4 opens a three-byte sequence in UTF-8, and the "u" after it cannot continue one,
    // so the file cannot be decoded.
    QTest::newRow("file not UTF-8") << false << kHeader + "x;Fr\xe4u\r\n";
}

void TestEntryDialogsEdit::edit_failure_stays_open()
{
    QFETCH(bool, locked);
    QFETCH(QByteArray, file_now);

    // The list is not reloaded and still holds the three rows from before, so the dialog edits a1
    // even where the file no longer has it.
    write_bytes(db(), file_now);
    auto *popup = new EditEntryPopup(m_rv.get(), m_rv->original_data().row(0), m_rv.get());
    popup->set_text(1, "Annette");
    QSignalSpy closed(popup, &EditEntryPopup::closeRequested);
    QSignalSpy retry(popup, &EditEntryPopup::retryDialogRequested);
    QSignalSpy alerts(popup, &EditEntryPopup::alertRequested);
    {
        // Started only for the locked row and ended with the block, after the wait, so the lock
        // outlasts the save's attempt.
        std::unique_ptr<LockHolderProcess> other;
        if (locked) {
            other = std::make_unique<LockHolderProcess>(db());
            QVERIFY(other->locked());
        }
        popup->save_entry();
        popup->save_entry();  // nothing while the first runs
        popup->dismiss_dialog();
        QCOMPARE(closed.count(), 0);
        QVERIFY(FileJob::wait_for_all());
    }

    QCOMPARE(closed.count(), 0);
    // A lock leads to the retry dialog and any other failure here to an alert, never both, and two
    // calls of save_entry() still give just one.
    QCOMPARE(retry.count(), locked ? 1 : 0);
    QCOMPARE(alerts.count(), locked ? 0 : 1);
    if (!locked)
        QVERIFY(alerts.at(0).at(0).toString().startsWith("Der Datensatz konnte nicht gespeichert werden: "));
    // Neither the file nor the list shows a change the file lacks.
    QCOMPARE(read_bytes(db()), file_now);
    // Row 2 is a1, the oldest of the three, and still has the Vorname it was loaded with.
    QCOMPARE(m_rv->entry(2).value(2), QString("Anna"));

    if (locked) {  // the retry, once the other is done
        // The same dialog saves again without retyping: "Annette" is still in its field, and the
        // job that failed does not stand in the way of a new one.
        popup->save_entry();
        QVERIFY(FileJob::wait_for_all());
        QCOMPARE(closed.count(), 1);
        QCOMPARE(retry.count(), 1);
        QCOMPARE(read_bytes(db()), QByteArray(three_rows()).replace("Anna", "Annette"));
        QCOMPARE(m_rv->entry(2).value(2), QString("Annette"));
    }
}

QTEST_GUILESS_MAIN(TestEntryDialogsEdit)
#include "test_entry_dialogs_edit.moc"
