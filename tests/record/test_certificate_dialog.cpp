// "PDF erstellen" and "PDF Optionen" without a window, up to the dialog:
// the check for a ticked code, a failed opening, the ticked codes in list
// order, and the values taken at opening.

#include "certificate_actions_fixture.h"

// Prepares config.ini and the ticked codes, calls open_dialog() and checks either the dialog's
// values or the way it was refused. A refusal gives a null dialog and ends in one of two lists:
// m_errors when no code is ticked, m_alerts when the settings cannot be used. The last test goes
// on to build PDFs, to show that an open dialog works with its own copy of the values.
class TestCertificateDialog : public QObject, public CertificateActionsFixture {
    Q_OBJECT

private slots:
    void initTestCase() { CertificateActionsFixture::initTestCase(); }
    void init() { CertificateActionsFixture::init(); }
    void cleanup() { CertificateActionsFixture::cleanup(); }
    void nothing_ticked_reads_nothing_data();
    void nothing_ticked_reads_nothing();
    void failed_opening_data();
    void failed_opening();
    void dialog_takes_the_ticked_codes_in_list_order();
    void values_are_taken_at_opening();
};

void TestCertificateDialog::nothing_ticked_reads_nothing_data()
{
    // Null and empty differ here: a null array, as in the second row, leaves the file out
    // altogether.
    QTest::addColumn<QByteArray>("config");  // none: no config.ini
    QTest::newRow("config.ini without [USER]") << kConfigStart;
    QTest::newRow("no config.ini") << QByteArray();
}

void TestCertificateDialog::nothing_ticked_reads_nothing()
{
    QFETCH(QByteArray, config);
    show();
    QFile::remove(m_dir->file("config.ini"));
    if (!config.isNull())
        write_bytes(m_dir->file("config.ini"), config);

    // The explicit empty list ticks nothing; open_dialog() without an argument ticks the first
    // code.
    QVERIFY(!open_dialog({}));
    QCOMPARE(m_errors->size(), 1);
    QCOMPARE(m_errors->at(0).at(0).toString(), kNoCode);
    QCOMPARE(m_alerts->size(), 0);
    QCOMPARE(LogWatch::instance().records(), QStringList());
    // Not even the defaults written.
    QCOMPARE(QFile::exists(m_dir->file("config.ini")), !config.isNull());
    // Both configurations would fail an opening that read them, so the single error about the
    // missing code shows that the ticks are checked first.
    if (!config.isNull())
        QCOMPARE(read_bytes(m_dir->file("config.ini")), config);
    QVERIFY(!QFile::exists(temp_file()));
}

void TestCertificateDialog::failed_opening_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("reason");  // a part of the error text
    QTest::newRow("no [USER]") << kConfigStart << "Abschnitt [USER] fehlt in config.ini";
    // kUser is added so that the removed path_qrcodes line is the only thing missing.
    QTest::newRow("no path_qrcodes")
            << QByteArray(kConfigStart).replace("path_qrcodes = qr.csv\n", "") + kUser << "path_qrcodes";
}

void TestCertificateDialog::failed_opening()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, reason);
    show();
    write_bytes(m_dir->file("config.ini"), config);

    // A code is ticked, which gets past the first check and on to the settings.
    QVERIFY(!open_dialog({1}));
    QCOMPARE(m_alerts->size(), 1);
    const QString alert = m_alerts->at(0).at(0).toString();
    QVERIFY2(alert.startsWith("Fehler beim Generieren des PDF: ") && alert.contains(reason), qPrintable(alert));
    // The log holds the same text as the alert, with the level in front.
    QCOMPARE(LogWatch::instance().records(), QStringList{"ERROR - " + alert});
    QCOMPARE(m_errors->size(), 0);
}

void TestCertificateDialog::dialog_takes_the_ticked_codes_in_list_order()
{
    show();
    // Ticked bottom first; the list's order counts.
    PdfOptionsDialog *dialog = open_dialog({2, 0});
    QVERIFY(dialog);
    QCOMPARE(dialog->values().codes, (QStringList{annas_code(0), annas_code(2)}));
    QCOMPARE(dialog->values().first_name, QString("Börge"));
    QCOMPARE(dialog->values().last_name, QString("Öztürk"));
    QCOMPARE(dialog->values().date, QDate::currentDate());
    // The whole record of the shown resident is handed over, not just the fields for the PDF.
    QCOMPARE(dialog->values().record, m_screen->details_dict().value());
    QCOMPARE(m_errors->size(), 0);
    QCOMPARE(m_alerts->size(), 0);

    // A missing name is empty.
    write_bytes(m_dir->file("config.ini"), kConfigStart + "[USER]\nlastname = Öztürk\n");
    // A second opening reads config.ini anew: the first name was "Börge" before and is empty now,
    // without an error.
    dialog = open_dialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->values().first_name, QString());
    QCOMPARE(dialog->values().last_name, QString("Öztürk"));
}

void TestCertificateDialog::values_are_taken_at_opening()
{
    show();
    PdfOptionsDialog *dialog = open_dialog();
    QVERIFY(dialog);
    // Changed after the opening: another staff member, another resident.
    write_bytes(m_dir->file("config.ini"), kConfigStart + "[USER]\nfirstname = Xaver\nlastname = Yildiz\n");
    database_file::Record other = anna();
    // Changed by position, so the index has to follow the order of the fields in anna().
    other[2].second = "Berta";
    show(other);

    // Both actions use the dialog opened before the changes and write to the same file, so each
    // result is read before the next action runs.
    for (const char *action : {"print_pdf", "email_pdf"}) {
        QVERIFY(QMetaObject::invokeMethod(dialog, action));
        QVERIFY(FileJob::wait_for_all());
        // value(0) gives an empty text if there is no page, which fails the checks instead of
        // reading past the list's end.
        const QString text = pages(temp_file()).value(0);
        QVERIFY2(text.contains("Börge Öztürk") && !text.contains("Xaver"), qPrintable(text));
        QVERIFY2(text.contains("Anna Schneider") && !text.contains("Berta"), qPrintable(text));
        // Compared with the date held by the dialog, not today's, so a run across midnight still
        // matches.
        QVERIFY2(text.contains(dialog->values().date.toString("dd.MM.yyyy")), qPrintable(text));
    }
    QCOMPARE(m_opened.size(), 2);
    QCOMPARE(m_alerts->size(), 0);
}

QTEST_MAIN(TestCertificateDialog)
#include "test_certificate_dialog.moc"
