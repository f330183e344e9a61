// The record screen's layout in the window: the ticks that stay with their
// codes while scrolling, card texts that break between words and fit, the
// details that scroll in a short window, and long values that show their start.

#include "record_ui_fixture.h"

// Puts the record screen's window through real sizes, clicks, wheel turns and drags, then measures
// the items it finds by object name. The scratch folder, the window and the helpers come from
// RecordUiFixture. Each case brings files and window size into place first and calls show_anna()
// after that. Qt Test looks for slots in this class's own meta-object, so the fixture's three
// steps are forwarded here.
class TestRecordLayoutUi : public QObject, public RecordUiFixture {
    Q_OBJECT

private slots:
    // The qualified name matters in these three: without it each slot would call itself without
    // end.
    void initTestCase() { RecordUiFixture::initTestCase(); }
    void init() { RecordUiFixture::init(); }
    void cleanup() { RecordUiFixture::cleanup(); }
    void ticks_stay_with_their_codes_while_scrolling();
    void card_texts_break_between_words_and_fit_data();
    void card_texts_break_between_words_and_fit();
    void details_scroll_in_a_short_window_data();
    void details_scroll_in_a_short_window();
    void long_values_show_their_start();
};

void TestRecordLayoutUi::ticks_stay_with_their_codes_while_scrolling()
{
    // Forty codes make the list far longer than its view, and they have to be in the file before
    // show_anna() hands Anna over.
    write_bytes(m_dir->file("qr.csv"), codes_of_anna(40));
    show_anna();
    // A check that fails inside a helper returns from the helper alone, so the case has to ask and
    // stop itself.
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY(item("qr_card_0"));
    click(items_named(item("qr_card_0"), "qr_card_check").value(0));
    QCOMPARE(m_screen->qr_rv()->selected_codes(), QStringList{annas_code(0)});
    QVERIFY(cards_in_sight().size() < 40);  // only the cards on screen are built

    QQuickItem *list = item("qr_list");
    // The two far positions take the first card out of sight and 0 brings it back. At 120 pixels a
    // card, 2000 lies beyond the sixteenth and 4000 beyond the thirty-third.
    for (const qreal y : {2000.0, 4000.0, 0.0}) {
        list->setProperty("contentY", y);
        QTest::qWait(50);
        for (QQuickItem *view : cards_in_sight()) {
            // Both sides are compared: the flag in the QRCard and the check box drawn for it. A
            // view that kept the tick of the card it showed before would differ here.
            const auto *card = qvariant_cast<QRCard *>(view->property("card"));
            const bool ticked = card->fields().value(0) == annas_code(0);
            QCOMPARE(card->is_selected(), ticked);
            QCOMPARE(items_named(view, "qr_card_check").value(0)->property("checked").toBool(), ticked);
        }
    }
    QTRY_VERIFY(item("qr_card_0"));
    QVERIFY(items_named(item("qr_card_0"), "qr_card_check").value(0)->property("checked").toBool());
    QCOMPARE(m_screen->qr_rv()->selected_codes(), QStringList{annas_code(0)});
}

void TestRecordLayoutUi::card_texts_break_between_words_and_fit_data()
{
    QTest::addColumn<QSize>("size");

    QTest::newRow("1024x700") << QSize(1024, 700);
    QTest::newRow("1280x800") << QSize(1280, 800);
    QTest::newRow("1440x900") << QSize(1440, 900);
    QTest::newRow("1680x1050") << QSize(1680, 1050);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
}

void TestRecordLayoutUi::card_texts_break_between_words_and_fit()
{
    QFETCH(QSize, size);

    m_window->resize(size);
    QTRY_COMPARE(m_window->size(), size);
    show_anna();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY(item("qr_card_2"));
    // At 1024 wide the list should come to (1024 - 40) / 1.4, about 702.9 pixels. Measuring
    // earlier would judge the texts by the former width.
    QTRY_VERIFY(qAbs(item("qr_list")->width() - (size.width() - 40) / 1.4) < 1);  // laid out for that size
    int texts = 0;
    for (QQuickItem *card : cards_in_sight()) {
        QCOMPARE(card->height(), 120.0);  // room enough for these texts
        QQuickItem *row = items_named(card, "qr_card_row").value(0);
        for (QQuickItem *child : row->childItems()) {
            if (!child->isVisible())
                continue;
            QVERIFY2(lies_within(child, card), qPrintable(child->objectName()));
            if (child->objectName() != "qr_card_code" && child->objectName() != "qr_card_label")
                continue;
            ++texts;
            const QString text = child->property("text").toString();
            QVERIFY2(child->property("contentWidth").toReal() <= child->width() + 0.5, qPrintable(text));
            QVERIFY2(child->property("contentHeight").toReal() <= child->height() + 0.5, qPrintable(text));
            // Every word fits the line: none is broken.
            const QFontMetricsF metrics(child->property("font").value<QFont>());
            // A word broken in two would still pass the width check above, so each piece is
            // measured alone in the item's own font.
            for (const QString &piece : unbreakable_pieces(text))
                QVERIFY2(metrics.horizontalAdvance(piece) <= child->width(), qPrintable(piece));
        }
    }
    // Three cards with one code and four labels each make 15, so the loops cannot pass by finding
    // nothing.
    QCOMPARE(texts, 3 * 5);
}

void TestRecordLayoutUi::details_scroll_in_a_short_window_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("by_bar");  // the scroll bar's handle dragged, else the wheel

    QTest::newRow("view mode, wheel") << false << false;
    QTest::newRow("view mode, scroll bar") << false << true;
    QTest::newRow("edit mode, wheel") << true << false;
    QTest::newRow("edit mode, scroll bar") << true << true;
}

void TestRecordLayoutUi::details_scroll_in_a_short_window()
{
    QFETCH(bool, editing);
    QFETCH(bool, by_bar);

    write_bytes(m_dir->file("db.csv"), register_with_many_fields());
    m_window->resize(1024, 700);
    QTRY_COMPARE(m_window->size(), QSize(1024, 700));
    show_anna(anna_with_many_fields());
    if (QTest::currentTestFailed())
        return;
    QQuickItem *flick = item("details_flick");
    QQuickItem *bar = item("details_scroll_bar");
    QVERIFY(flick && bar);
    const int last = int(kManyFields.size()) - 1;
    // Looked up before the click on the edit button, so the edit rows must already exist, hidden,
    // in view mode.
    QQuickItem *last_row = item((editing ? "detail_field_" : "detail_value_") + QString::number(last));
    QQuickItem *end = editing ? item("save_button") : last_row;
    if (editing) {
        click(item("edit_data_button"));
        QTRY_VERIFY(end->isVisible());
        // Visible does not yet mean placed: until the layout has run, the button's position says
        // nothing about where it ends up.
        QTRY_VERIFY(end->mapToScene({0, 0}).y() > last_row->mapToScene({0, 0}).y());  // laid out below
    }
    QTRY_VERIFY(flick->property("contentHeight").toReal() > flick->height());
    QVERIFY(bar->isVisible());
    // The size is the share of the content in view; below 1 there is something to scroll.
    QVERIFY(bar->property("size").toReal() < 1);
    QVERIFY(lies_within(item("detail_label_0"), flick));
    QVERIFY(!lies_within(end, flick));  // below the window's edge

    if (by_bar)
        drag_handle(bar, 1);
    else
        wheel(flick, 30);
    QTRY_VERIFY(lies_within(end, flick));
    QVERIFY(lies_within(last_row, flick));
    // The first row has to leave the view, which shows that the content moved and not that
    // everything fits.
    QVERIFY(!lies_within(item("detail_label_0"), flick));

    if (editing) {
        click(item("save_button"));  // within reach of the mouse
        QVERIFY(FileJob::wait_for_all());
        QTRY_VERIFY(!m_screen->edit_mode());
    }
    // And back up again.
    if (by_bar)
        drag_handle(bar, 0);
    else
        wheel(flick, -30);
    QTRY_VERIFY(lies_within(item("detail_label_0"), flick));
}

void TestRecordLayoutUi::long_values_show_their_start()
{
    const QString street = "Am Bachgraben hinter der alten Kirche";
    write_bytes(m_dir->file("db.csv"), kRegisterHeader + QByteArray(kAnnaRow).replace("Lindenweg", street.toUtf8()));
    database_file::Record record = anna();
    // Entry 0 is the UUID, which has no row on screen, so entry 4 of the record is field 3 below.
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
        QMetaObject::invokeMethod(field, "positionToRectangle", Q_RETURN_ARG(QRectF, first), Q_ARG(int, 0));
        return first.x() >= -0.5;  // in the text's own coordinates, scrolled
    };
    QTRY_VERIFY(start_shown());

    click(field);
    QTRY_VERIFY(field->hasActiveFocus());
    QTest::keyClick(m_window, Qt::Key_End);
    // Also the proof that the street is wider than its field; with a shorter one the checks around
    // it would hold without any scrolling.
    QTRY_VERIFY(!start_shown());  // the end in sight while typing
    click(item("detail_field_1"));
    QTRY_VERIFY(start_shown());

    // A save held up by another workstation makes the fields read-only for a while.
    LockHolderProcess other(m_dir->file("db.csv"));
    // The lock has to be held before the click on save, or the save would go through and no dialog
    // would open.
    QVERIFY(other.locked());
    click(item("save_button"));
    QVERIFY(FileJob::wait_for_all());
    QTRY_COMPARE(open_popups(m_window, "file_locked_dialog").size(), 1);
    QVERIFY(!field->property("readOnly").toBool());
    QVERIFY(start_shown());
}

QTEST_MAIN(TestRecordLayoutUi)
#include "test_record_layout_ui.moc"
