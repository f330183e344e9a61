// The QR code creation's append: the row the QR code file gains (and the
// list that shows it), the appends that fail, and the append that meets
// another process's lock.

#include "qr_code_creation_fixture.h"

class TestQrCodeCreationAppend : public QObject, public QrCodeCreationFixture {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots of the test class itself, and the fixture is a plain second
    // base, so its set-up and clean-up are reached only through these three forwarders.
    void initTestCase() { QrCodeCreationFixture::initTestCase(); }
    void init() { QrCodeCreationFixture::init(); }
    void cleanup() { QrCodeCreationFixture::cleanup(); }
    void accepted_code_is_appended_data();
    void accepted_code_is_appended();
    void busy_from_the_request_to_the_row();
    void new_code_shows_last_in_the_list();
    void append_fails_data();
    void append_fails();
    void lock_during_the_append_data();
    void lock_during_the_append();
};

void TestQrCodeCreationAppend::accepted_code_is_appended_data()
{
    QTest::addColumn<QByteArray>("before");  // null: no file
    QTest::addColumn<bool>("option1");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("lead");    // what the file gains before the row
    QTest::addColumn<QString>("picker");

    QTest::newRow("no file: the header first") << QByteArray() << true << QString() << kHeader << kInPerson;
    // QByteArray("") is empty but not null, so the test does write a file here, one of zero bytes.
    // With QByteArray() it would repeat the row above.
    QTest::newRow("an empty file: the header first")
            << QByteArray("") << true << QString() << kHeader << kInPerson;
    QTest::newRow("after the rows there")
            << kHeader + kAnnasCode + kBensCode << false << "Ede Wolf" << QByteArray() << QString("Ede Wolf");
    // chopped(2) takes the CR LF off Anna's row, and the lead expects it back. Without it the new
    // row would run on in Anna's last field and both codes would be damaged.
    QTest::newRow("a last line without its end is ended first")
            << kHeader + kAnnasCode.chopped(2) << false << "Ede Wolf" << QByteArray("\r\n") << QString("Ede Wolf");
    // ';' separates the fields: written bare, this name would put "Müller" in the sixth field and
    // the rest in a seventh that the header does not have.
    QTest::newRow("a name with ';' is quoted")
            << kHeader << false << "Müller; \"Hans\"" << QByteArray() << QString("Müller; \"Hans\"");
    QTest::newRow("option 1 wins over a name")
            << kHeader << true << "Ede Wolf" << QByteArray() << kInPerson;
}

void TestQrCodeCreationAppend::accepted_code_is_appended()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, option1);
    QFETCH(QString, name);
    QFETCH(QByteArray, lead);
    QFETCH(QString, picker);

    // Asks isNull(), not isEmpty(), to keep "no file" apart from "an empty file".
    if (!before.isNull())
        write_bytes(qr_file(), before);
    QrCodeCreation creation;
    // Has to be connected before create(), or the signals of the run would be missed.
    Watch watch(creation);
    StdoutCapture console;
    create(creation, option1, name);
    const QStringList lines = console.lines();
    // A failed check inside create() returns from create() alone. Without this the test would go
    // on and report follow-up errors that hide the first one.
    if (QTest::currentTestFailed())
        return;

    const QString code = sent_code();
    QVERIFY(!code.isEmpty());
    // Taken from the service and not from a clock here: the row must carry the time the service
    // gave, to the character.
    const QString created_at = standin_session::attributes(*m_service, m_token, code).value("createdAt").toString();
    QVERIFY(!created_at.isEmpty());
    // Compares the whole file, so a change to the old rows fails as well. For "no file" the sum is
    // nothing + header + row; for "after the rows there" it is header, two rows, an empty lead,
    // then the new row.
    QCOMPARE(read_bytes(qr_file()), before + lead + row_bytes(code, kAnna, created_at, picker));

    QCOMPARE(watch.alert_texts(), QStringList());
    QCOMPARE(watch.locked.size(), 0);
    QCOMPARE(watch.added.size(), 1);
    QVERIFY(creation.pending_row().isEmpty());
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QString("Erfolgreich an die API gesendet."));
    // The prefix "Erfolgreich: " is 13 characters long, blank included, so mid(13) below starts at
    // the first character of the JSON. A changed wording has to change that number too.
    QVERIFY2(lines[1].startsWith("Erfolgreich: "), qPrintable(lines[1]));
    // The answer's body as received.
    const QJsonObject answer = QJsonDocument::fromJson(lines[1].mid(13).toUtf8()).object();
    QCOMPARE(answer.value("data").toObject().value("attributes").toObject().value("QRCode").toString(), code);
    QCOMPARE(lines[2], "CreatedAt: " + created_at);
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

void TestQrCodeCreationAppend::busy_from_the_request_to_the_row()
{
    write_bytes(qr_file(), kHeader);
    // The scripted answer carries kCreatedAt, so the slot on codeAdded can check the date in the
    // row without asking the service.
    m_service->script("POST", kCreatePath.toStdString(), {200, created_body(kCreatedAt).toStdString(),
                                                          "application/json", 800});
    QrCodeCreation creation;
    Watch watch(creation);
    QList<bool> busy_seen;
    QList<bool> added_while_busy;
    connect(&creation, &QrCodeCreation::busyChanged, this, [&] { busy_seen.append(creation.busy()); });
    // Stores busy() before it checks the file, as a failing QVERIFY leaves the lambda at that
    // point. The stored value must be false: whoever hears codeAdded may start the next creation.
    connect(&creation, &QrCodeCreation::codeAdded, this, [&] {
        added_while_busy.append(creation.busy());
        // The row is in when the list is told.
        QVERIFY(read_bytes(qr_file()).endsWith(kCreatedAt.toUtf8() + ";kein Aktualisierungsdatum;g\xc3\xbcltig;Ede\r\n"));
    });

    creation.create_qr_code(false, true, "Ede", kAnna);
    // Busy already when the call returns, before the event loop runs. That leaves no gap in which
    // a second click could get through.
    QVERIFY(creation.busy());
    // A second creation while the first runs asks for nothing.
    creation.create_qr_code(true, false, QString(), kAnna);
    QTRY_VERIFY_WITH_TIMEOUT(!creation.busy(), 30000);
    QVERIFY(FileJob::wait_for_all());

    // One change to true and one to false. A second creation that was queued or begun would add a
    // further pair here and a second request below.
    QCOMPARE(busy_seen, (QList<bool>{true, false}));
    QCOMPARE(added_while_busy, QList<bool>{false});
    QCOMPARE(creation_requests().size(), 1);
    QCOMPARE(read_bytes(qr_file()), kHeader + row_bytes(sent_code(), kAnna, kCreatedAt, "Ede"));
    QCOMPARE(watch.alert_texts(), QStringList());
}

void TestQrCodeCreationAppend::new_code_shows_last_in_the_list()
{
    write_bytes(m_dir->file("db.csv"), "UUID;Anrede\r\n" + kAnna.toUtf8() + ";Frau\r\n");
    write_bytes(qr_file(), kHeader + kAnnasCode + kBensCode);
    auto *screen = new DatensatzScreen();
    SharedScreenManager::instance()->add_screen(screen);
    QSignalSpy alerts(screen, &DatensatzScreen::alertRequested);
    QSignalSpy opened(screen, &DatensatzScreen::creationDialogOpened);
    // Lets the file jobs begun so far end, so that none of them reports into the checks that
    // follow.
    QVERIFY(FileJob::wait_for_all());

    // Before any resident is shown, the owner check refuses.
    screen->create_qr_code_dialog();
    QCOMPARE(opened.size(), 1);
    auto *first = qvariant_cast<QrCodeCreationDialog *>(opened[0][0]);
    QVERIFY(first);
    first->toggle(1);
    first->handle_qr_code_creation();
    QCOMPARE(alerts.size(), 1);
    QCOMPARE(alerts[0][0].toString(), kOwnerAlert);
    QVERIFY(creation_requests().isEmpty());

    screen->update_details(anna());
    QVERIFY(FileJob::wait_for_all());
    QRRecycleView *list = screen->qr_rv();
    // The file holds a code of Anna's and one of Ben's; the list shows hers alone.
    QCOMPARE(list->rowCount(), 1);

    screen->create_qr_code_dialog();
    QCOMPARE(opened.size(), 2);
    auto *dialog = qvariant_cast<QrCodeCreationDialog *>(opened[1][0]);
    QVERIFY(dialog && dialog != first);
    QVERIFY(!dialog->option1() && !dialog->option2());  // a new one each time
    dialog->toggle(2);
    // The outer blanks must go and the inner "; " must stay: the file and the list are both
    // expected to hold "Müller; Hans".
    dialog->set_name(" Müller; Hans ");
    dialog->handle_qr_code_creation();
    QVERIFY(screen->creation()->busy());
    QTRY_VERIFY_WITH_TIMEOUT(!screen->creation()->busy(), 30000);
    QVERIFY(FileJob::wait_for_all());  // the list's reload

    const QString code = sent_code();
    const QString created_at = standin_session::attributes(*m_service, m_token, code).value("createdAt").toString();
    QVERIFY(!created_at.isEmpty());
    // Still the one alert from the refused attempt; the second creation adds none.
    QCOMPARE(alerts.size(), 1);
    QCOMPARE(read_bytes(qr_file()), kHeader + kAnnasCode + kBensCode + row_bytes(code, kAnna, created_at, "Müller; Hans"));
    // Two rows in the list, though the file now has three: Ben's is left out, so the new code is
    // at index 1.
    QCOMPARE(list->rowCount(), 2);
    const QModelIndex last = list->index(1);
    QCOMPARE(last.data(QRRecycleView::CodeRole).toString(), code);
    // The six fields come back as plain values: the name has its ';' but none of the quoting the
    // file needs for it.
    QCOMPARE(last.data(QRRecycleView::FieldsRole).toStringList(),
             (QStringList{code, kAnna, created_at, kNoDate, "gültig", "Müller; Hans"}));
    QCOMPARE(list->index(0).data(QRRecycleView::CodeRole).toString(), QString("c1"));
}

void TestQrCodeCreationAppend::append_fails_data()
{
    QTest::addColumn<QString>("what");

    QTest::newRow("a folder at the path") << QString("folder");
    QTest::newRow("a read-only file") << QString("read-only");
    QTest::newRow("a path in a missing folder") << QString("missing folder");
}

void TestQrCodeCreationAppend::append_fails()
{
    QFETCH(QString, what);

    if (what == "read-only" && ::geteuid() == 0)
        QSKIP("File rights do not stop root from writing.");
    // A folder that bears the file's name: the path exists but cannot be opened for writing as a
    // file.
    if (what == "folder") {
        QVERIFY(QDir(m_dir->path()).mkdir("qrcodes.csv"));
    } else if (what == "read-only") {
        write_bytes(qr_file(), kHeader);
        QVERIFY(QFile(qr_file()).setPermissions(QFileDevice::ReadOwner));
    } else {
        // Points the path into the folder "fehlt", which nobody creates. The config has to be in
        // place before the creation starts.
        QByteArray config = config_for(standin_session::url(*m_service));
        write_bytes(m_dir->file("config.ini"), config.replace("path_qrcodes = qrcodes.csv",
                                                              "path_qrcodes = fehlt/qrcodes.csv"));
    }
    QrCodeCreation creation;
    Watch watch(creation);
    create(creation, true, QString());
    if (QTest::currentTestFailed())
        return;

    const QStringList alerts = watch.alert_texts();
    QCOMPARE(alerts.size(), 1);
    if (what == "folder") {
        // Found before the request: no code is made that cannot be stored.
        QCOMPARE(creation_requests().size(), 0);
        QVERIFY2(alerts[0].startsWith("Der QR-Code wurde nicht erstellt"), qPrintable(alerts[0]));
    } else {
        const QString code = sent_code();
        QVERIFY(!code.isEmpty());
        // The service has it, the file has not; the alert says which.
        QCOMPARE(standin_session::attributes(*m_service, m_token, code).value("QRCode").toString(), code);
        QVERIFY2(alerts[0].contains(code), qPrintable(alerts[0]));
    }
    // A failed append is over: no codeAdded, no locked dialog and no row kept for a retry. Only a
    // lock leaves something pending.
    QCOMPARE(watch.added.size(), 0);
    QCOMPARE(watch.locked.size(), 0);
    QVERIFY(!creation.busy());
    QVERIFY(creation.pending_row().isEmpty());
    // The failure must leave the disk as it was: the folder still a folder, the read-only file
    // unchanged, and the missing folder not created on the way.
    if (what == "folder")
        QVERIFY(QFileInfo(qr_file()).isDir());
    else if (what == "read-only")
        QCOMPARE(read_bytes(qr_file()), kHeader);
    else
        QVERIFY(!QFile::exists(m_dir->file("fehlt")));
}

void TestQrCodeCreationAppend::lock_during_the_append_data()
{
    QTest::addColumn<QString>("answer");  // the locked dialog's answer

    QTest::newRow("retry once the file is free") << QString("retry");
    QTest::newRow("retry while still locked, then once free") << QString("retry twice");
    QTest::newRow("give up") << QString("cancel");
}

void TestQrCodeCreationAppend::lock_during_the_append()
{
    QFETCH(QString, answer);

    const QByteArray before = kHeader + kAnnasCode;
    write_bytes(qr_file(), before);
    // Held through a pointer so that reset() can end the other process, and with it the lock, in
    // the middle of the test.
    auto other = std::make_unique<LockHolderProcess>(qr_file());
    QVERIFY(other->locked());
    QrCodeCreation creation;
    Watch watch(creation);
    create(creation, false, "Ede Wolf");
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(watch.locked.size(), 1);
    QVERIFY(creation.busy());  // until retried or given up
    const QString code = sent_code();
    const QString created_at = standin_session::attributes(*m_service, m_token, code).value("createdAt").toString();
    const QStringList row{code, kAnna, created_at, kNoDate, "gültig", "Ede Wolf"};
    // The waiting row is complete, createdAt included, so a retry needs the file and not the
    // service.
    QCOMPARE(creation.pending_row(), row);
    QCOMPARE(watch.alert_texts(), QStringList());
    QCOMPARE(watch.added.size(), 0);

    // A retry that meets the lock again must end where it began: the same row waiting, still busy,
    // and locked told a second time.
    if (answer == "retry twice") {
        creation.retry_append();
        QVERIFY(FileJob::wait_for_all());
        QCOMPARE(watch.locked.size(), 2);
        QCOMPARE(creation.pending_row(), row);
        QVERIFY(creation.busy());
    }
    other.reset();
    QCOMPARE(read_bytes(qr_file()), before);

    if (answer == "cancel") {
        // Giving up does not take the code back from the service, so the alert has to name the
        // code that the file lacks.
        creation.cancel_append();
        QVERIFY(FileJob::wait_for_all());
        const QStringList alerts = watch.alert_texts();
        QCOMPARE(alerts.size(), 1);
        QVERIFY2(alerts[0].contains(code), qPrintable(alerts[0]));
        QVERIFY(!creation.busy());
        QVERIFY(creation.pending_row().isEmpty());
        creation.retry_append();  // nothing waits any more
        QVERIFY(FileJob::wait_for_all());
        QCOMPARE(read_bytes(qr_file()), before);
        return;
    }
    creation.retry_append();
    // Both calls come before the event loop runs again. Were the second one to start a job too,
    // the file would gain the row twice.
    creation.retry_append();  // a second click while the first runs
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(read_bytes(qr_file()), before + row_bytes(code, kAnna, created_at, "Ede Wolf"));
    QCOMPARE(watch.added.size(), 1);
    QCOMPARE(watch.alert_texts(), QStringList());
    QVERIFY(!creation.busy());
    QVERIFY(creation.pending_row().isEmpty());
    QCOMPARE(creation_requests().size(), 1);  // the service was asked once
    // After the success the pending row is gone, so a late retry has nothing to write and the file
    // keeps its single new row.
    creation.retry_append();
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(read_bytes(qr_file()), before + row_bytes(code, kAnna, created_at, "Ede Wolf"));
}

QTEST_MAIN(TestQrCodeCreationAppend)
#include "test_qr_code_creation_append.moc"
