// The record screen in the window, driven as a person does: the handover,
// editing and saving with mouse and keyboard, the dialogs, and the way back.

#include "record_ui_fixture.h"

// QObject has to come first among the bases, as moc requires. The window, the screen, the scratch
// directory and the helpers for clicking and searching come from the fixture.
class TestRecordEditUi : public QObject, public RecordUiFixture {
    Q_OBJECT

private slots:
    // QTest finds its functions through this class's meta-object, which doesn't list the fixture's
    // own functions. These three slots pass the calls on; without them the fixture would not be
    // set up.
    void initTestCase() { RecordUiFixture::initTestCase(); }
    void init() { RecordUiFixture::init(); }
    void cleanup() { RecordUiFixture::cleanup(); }
    void shows_the_resident_and_the_codes();
    void edit_and_save_with_mouse_and_keyboard();
    void alert_dialogs_stack_and_close_only_by_ok();
    void locked_dialog_retries_and_stays_open();
    void failed_handover_shows_no_codes_data();
    void failed_handover_shows_no_codes();
    void back_button_shows_the_overview();
};

void TestRecordEditUi::shows_the_resident_and_the_codes()
{
    show_anna();
    // A failed check in show_anna() ends that helper and not the test, so each test stops here
    // itself before it touches items that may be missing.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(item("detail_label_0")->property("text").toString(), QString("Anrede:"));
    QCOMPARE(item("detail_value_1")->property("text").toString(), QString("Anna"));
    QCOMPARE(item("detail_label_6")->property("text").toString(), QString("Postleitzahl:"));
    // The grid has seven columns, numbered 0 to 6; a label with the index 7 would mean that a
    // further column had slipped in.
    QVERIFY(!item("detail_label_7"));
    for (QQuickItem *each : items_under(m_window->contentItem())) {
        // Zero-width spaces are taken out before the search, since a UUID broken up by them would
        // otherwise escape it. This works on a copy of the text, and an item without a "text"
        // property gives an empty string.
        if (each->isVisible())
            QVERIFY(!each->property("text").toString().remove(QChar(0x200B)).contains(kAnna));  // the UUIDs never show
    }

    // Waiting for index 2 and then finding no index 3 fixes the number of cards at three.
    QTRY_VERIFY(item("qr_card_2"));
    QVERIFY(!item("qr_card_3"));
    QQuickItem *card = item("qr_card_1");
    QCOMPARE(card->height(), 120.0);
    QQuickItem *row = items_named(card, "qr_card_row").value(0);
    QStringList shown;
    // Takes the row's direct children in their order and drops those that are hidden or have no
    // width, so the list below checks both the parts of a card and their sequence.
    for (QQuickItem *child : row->childItems()) {
        if (child->isVisible() && child->width() > 0)
            shown.append(child->objectName());
    }
    QCOMPARE(shown, (QStringList{"qr_card_check", "qr_card_image", "qr_card_code", "qr_card_label",
                                 "qr_card_label", "qr_card_label", "qr_card_label", "qr_card_edit_button"}));
    QList<QQuickItem *> labels;
    // The four labels share one object name, so they are told apart by position: 0 is the issue
    // date, 3 the person who collects.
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
    // The picture is loaded at 370 by 370 and drawn at 100 by 100.
    QCOMPARE(image->property("sourceSize").toSize(), QSize(370, 370));
    // The icon-only pencil says what it does.
    QObject *accessible = nullptr;
    // The attached Accessible object is a child of the button and its type is private to Qt, so it
    // is recognised by its class name.
    for (QObject *child : items_named(card, "qr_card_edit_button").value(0)->children()) {
        if (child->inherits("QQuickAccessibleAttached"))
            accessible = child;
    }
    QVERIFY(accessible);
    QCOMPARE(accessible->property("name").toString(), QString("Abholer bearbeiten"));
    // The null test comes first, so a missing button fails with its name as the message instead of
    // crashing the run.
    for (const char *name : {"back_button", "edit_data_button", "generate_pdf_button", "create_qr_button",
                             "refresh_qr_button"})
        QVERIFY2(item(name) && item(name)->isVisible(), name);
    // The point 560 across inside right_buttons must fall on the window's right edge, which puts
    // the group flush right.
    QCOMPARE(item("right_buttons")->mapToScene({560, 0}).x(), qreal(m_window->width()));
}

void TestRecordEditUi::edit_and_save_with_mouse_and_keyboard()
{
    show_anna();
    if (QTest::currentTestFailed())
        return;
    click(item("edit_data_button"));
    QQuickItem *field = item("detail_field_1");
    QTRY_VERIFY(field->isVisible());
    // Value and field share a grid place, and edit mode shows one instead of the other.
    QVERIFY(!item("detail_value_1")->isVisible());
    QCOMPARE(field->property("text").toString(), QString("Anna"));

    click(field);
    QTRY_VERIFY(field->hasActiveFocus());
    // Filled and focused, the field still names its column.
    QQuickItem *name = items_named(field, "form_field_label").value(0);
    QVERIFY(name && name->isVisible());
    QCOMPARE(name->property("text").toString(), QString("Vorname"));
    // End puts the cursor behind "Anna", so the keys that follow add to the name. The semicolon
    // among them is the file's separator and forces the saved value into quotes.
    QTest::keyClick(m_window, Qt::Key_End);
    for (const char c : QByteArray(" Maria; jun."))
        QTest::keyClick(m_window, c);
    click(item("save_button"));
    // The save runs as a file job; the file and the screen are looked at after it has ended.
    QVERIFY(FileJob::wait_for_all());

    // The grid is built anew in view mode.
    QTRY_VERIFY(!m_screen->edit_mode());
    // Looks the item up again because the grid has been rebuilt; the pointer taken before the save
    // must not be used from here on.
    QTRY_VERIFY(item("detail_value_1") && item("detail_value_1")->isVisible());
    QVERIFY(!item("detail_field_1")->isVisible());
    QCOMPARE(item("detail_value_1")->property("text").toString(), QString("Anna Maria; jun."));
    // Compares the whole file, so a change to any other column or to the header would show too.
    // The row is copied first, as replace() alters the array it is called on.
    QCOMPARE(read_bytes(m_dir->file("db.csv")),
             kRegisterHeader + QByteArray(kAnnaRow).replace(";Anna;", ";\"Anna Maria; jun.\";"));
}

void TestRecordEditUi::alert_dialogs_stack_and_close_only_by_ok()
{
    show_anna();
    if (QTest::currentTestFailed())
        return;
    const QString first = "Die Datenbankdatei G:/datenbank.csv wurde nicht gefunden. "
                          "Die Änderungen wurden nicht gespeichert.";
    m_screen->show_alert_dialog(first);
    m_screen->show_alert_dialog("Zweite Meldung");
    QTRY_COMPARE(open_popups(m_window, "alert_dialog").size(), 2);
    // The popups come in the order they were opened: index 1 is "Zweite Meldung".
    QObject *second = open_popups(m_window, "alert_dialog").value(1);
    QCOMPARE(second->property("title").toString(), QString("Fehlende Daten"));
    QCOMPARE(second->property("width").toReal(), m_window->width() * 0.4);

    // The dialogs sit in the middle, so a point 5 pixels from the bottom left corner is outside
    // both.
    click_at({5, qreal(m_window->height() - 5)});  // outside
    // A fixed wait, because nothing is meant to happen: a QTRY_ check for two dialogs would pass
    // at once, before a wrong close could show.
    QTest::qWait(50);
    QCOMPARE(open_popups(m_window, "alert_dialog").size(), 2);

    // Both sit in the middle: the click meets the later one's "OK".
    QQuickItem *ok = nullptr;
    // Both dialogs have a button of this name. The loop keeps the last visible one, which belongs
    // to the later dialog, and the final check confirms that the first message is the one left.
    for (QQuickItem *each : items_named(m_window->contentItem(), "alert_ok_button")) {
        if (each->isVisible())
            ok = each;
    }
    click(ok);
    QTRY_COMPARE(open_popups(m_window, "alert_dialog").size(), 1);
    QCOMPARE(open_popups(m_window, "alert_dialog")[0]->property("text").toString(), first);
}

void TestRecordEditUi::locked_dialog_retries_and_stays_open()
{
    show_anna();
    if (QTest::currentTestFailed())
        return;
    {
        // The lock is held by another process, and for this block alone. The holder is gone before
        // the file is rewritten and the retry clicked.
        LockHolderProcess other(m_dir->file("qr.csv"));
        // Makes sure the lock is in place before the load starts; otherwise the load could succeed
        // and no dialog would come.
        QVERIFY(other.locked());
        m_screen->qr_rv()->load_qr_data();
        QTRY_COMPARE(open_popups(m_window, "file_locked_dialog").size(), 1);
    }
    QObject *dialog = open_popups(m_window, "file_locked_dialog")[0];
    QCOMPARE(dialog->property("title").toString(), QString("Datei gesperrt"));
    // Now four codes, numbered 0 to 3, so the card with index 3 can appear only through a new
    // load.
    write_bytes(m_dir->file("qr.csv"), codes_of_anna(4));

    click(item("locked_retry_button"));
    QVERIFY(FileJob::wait_for_all());
    QTRY_VERIFY(item("qr_card_3"));  // reloaded behind the dialog
    QTest::qWait(50);
    QCOMPARE(open_popups(m_window, "file_locked_dialog").size(), 1);

    // The same point leaves an alert open, as the test above shows; this dialog gives way to it.
    click_at({5, qreal(m_window->height() - 5)});  // a click outside closes it
    QTRY_COMPARE(open_popups(m_window, "file_locked_dialog").size(), 0);
}

void TestRecordEditUi::failed_handover_shows_no_codes_data()
{
    QTest::addColumn<bool>("retry");  // "Erneut versuchen" once the file is free, else "Abbrechen"

    QTest::newRow("Abbrechen") << false;
    QTest::newRow("Erneut versuchen after the release") << true;
}

void TestRecordEditUi::failed_handover_shows_no_codes()
{
    QFETCH(bool, retry);

    // Replaces the file with one that holds both residents, before Anna's record is shown.
    write_bytes(m_dir->file("db.csv"), kRegisterHeader + kAnnaRow + kBenRow);
    show_anna();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY(item("qr_card_0"));
    QQuickItem *list = item("qr_list");

    LockHolderProcess other(m_dir->file("qr.csv"));
    QVERIFY(other.locked());
    // Called by name through the meta-object. The result tells whether a method with this name and
    // argument type was found and called, so a renamed slot fails here. Anna's codes are loaded at
    // this point, which is what makes leftovers possible.
    QVERIFY(QMetaObject::invokeMethod(m_screen, "update_details", Q_ARG(database_file::Record, ben())));
    QVERIFY(FileJob::wait_for_all());  // the load's bounded wait for the lock, in vain
    QTRY_COMPARE(open_popups(m_window, "file_locked_dialog").size(), 1);
    // The list's count and the cards in sight are checked separately: an emptied list could still
    // have an old card on screen.
    QCOMPARE(list->property("count").toInt(), 0);
    QVERIFY(cards_in_sight().isEmpty());  // none of Anna's codes beside Ben
    QTRY_COMPARE(item("detail_value_1")->property("text").toString(), QString("Ben"));

    if (!retry) {
        click(item("locked_cancel_button"));
        QTRY_COMPARE(open_popups(m_window, "file_locked_dialog").size(), 0);
        // Freeing the file after "Abbrechen" must not bring the codes back by itself: the count
        // stays 0 until someone asks for them again.
        other.release();
        QVERIFY(FileJob::wait_for_all());
        QCOMPARE(list->property("count").toInt(), 0);
        QVERIFY(cards_in_sight().isEmpty());
        QCOMPARE(item("detail_value_1")->property("text").toString(), QString("Ben"));
        return;
    }
    // Released before the click, so that the retry's load can get the lock.
    other.release();
    click(item("locked_retry_button"));
    QVERIFY(FileJob::wait_for_all());
    QTRY_COMPARE(list->property("count").toInt(), 1);
    QTRY_COMPARE(cards_in_sight().size(), 1);
    // One card is not enough as proof; it has to carry Ben's code, not one of Anna's.
    QCOMPARE(qvariant_cast<QRCard *>(cards_in_sight()[0]->property("card"))->code_text(), kBensCode);
    QCOMPARE(item("detail_value_1")->property("text").toString(), QString("Ben"));
}

void TestRecordEditUi::back_button_shows_the_overview()
{
    show_anna();
    if (QTest::currentTestFailed())
        return;
    click(item("back_button"));
    // Checked without waiting: the screen manager has switched by the time the click returns.
    QCOMPARE(SharedScreenManager::instance()->current(), QString("main_screen"));
    QCOMPARE(SharedScreenManager::instance()->transition_direction(), QString("left"));
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

QTEST_MAIN(TestRecordEditUi)
#include "test_record_edit_ui.moc"
