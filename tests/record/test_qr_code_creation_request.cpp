// The QR code creation up to the request: the dialog's checks, the request
// as sent to the stand-in, and what stops a creation before it is sent.

#include "qr_code_creation_fixture.h"

// Follows a creation from the clicks in the dialog to the request the service receives. The dialog
// alone checks options and name and hands them on with created(); QrCodeCreation then checks the
// owner, token.txt and config.ini before it sends anything. Tests of a stopped creation therefore
// look at the same points: one alert, no change of busy, no request and an unchanged file. The
// expected bodies are compared as bytes, not as parsed JSON.
class TestQrCodeCreationRequest : public QObject, public QrCodeCreationFixture {
    Q_OBJECT

private slots:
    void initTestCase() { QrCodeCreationFixture::initTestCase(); }
    void init() { QrCodeCreationFixture::init(); }
    void cleanup() { QrCodeCreationFixture::cleanup(); }
    void dialog_checks_data();
    void dialog_checks();
    void request_body_data();
    void request_body();
    void request_as_sent_data();
    void request_as_sent();
    void owner_check_data();
    void owner_check();
    void cannot_start_data();
    void cannot_start();
};

void TestQrCodeCreationRequest::dialog_checks_data()
{
    QTest::addColumn<QList<int>>("before");  // clicks on the options before the name is typed
    QTest::addColumn<QString>("name");       // typed; null: nothing typed
    QTest::addColumn<QList<int>>("after");   // clicks after it
    QTest::addColumn<bool>("option1");
    QTest::addColumn<bool>("option2");
    QTest::addColumn<QString>("alert");      // empty: created
    QTest::addColumn<QString>("picker");     // what created() carries as the name

    const QString choose = "Bitte wählen Sie eine Option aus.";
    const QString give_name = "Bitte geben Sie den Namen des alternativen Abholers ein.";
    QTest::newRow("nothing chosen") << QList<int>{} << QString() << QList<int>{} << false << false << choose
                                    << QString();
    // The option is checked before the name, so the alert asks for an option even though a name is
    // there.
    QTest::newRow("a name alone chooses nothing")
            << QList<int>{} << "Ede" << QList<int>{} << false << false << choose << QString();
    QTest::newRow("option 1") << QList<int>{1} << QString() << QList<int>{} << true << false << QString()
                              << QString("");
    QTest::newRow("option 1 clicked off again")
            << QList<int>{1, 1} << QString() << QList<int>{} << false << false << choose << QString();
    // Only the click on 1 counts; 3 and 0 must neither switch option 1 off nor emit
    // optionsChanged.
    QTest::newRow("an unknown option changes nothing")
            << QList<int>{1, 3, 0} << QString() << QList<int>{} << true << false << QString() << QString("");
    QTest::newRow("option 2 without a name")
            << QList<int>{2} << QString() << QList<int>{} << false << true << give_name << QString();
    QTest::newRow("option 2 with blanks only")
            << QList<int>{2} << " \t " << QList<int>{} << false << true << give_name << QString();
    // Blanks and tabs are cut at both ends only; the comma and the blank inside the name stay.
    QTest::newRow("option 2, the name trimmed")
            << QList<int>{2} << "  Müller, Hans \t" << QList<int>{} << false << true << QString()
            << QString("Müller, Hans");
    // The click on 1 switches option 2 off, and created() then carries an empty name although
    // "Ede" was typed.
    QTest::newRow("option 1 after option 2 drops the name from created")
            << QList<int>{2} << "Ede" << QList<int>{1} << true << false << QString() << QString("");
    QTest::newRow("option 2 after option 1")
            << QList<int>{1, 2} << "Ede" << QList<int>{} << false << true << QString() << QString("Ede");
    // After the name is typed, 2 switches the option off, 1 chooses option 1 and 2 comes back. The
    // field is disabled for the first two clicks, and "Ede Wolf" must survive both.
    QTest::newRow("the name is kept while the field is disabled")
            << QList<int>{2} << "Ede Wolf" << QList<int>{2, 1, 2} << false << true << QString()
            << QString("Ede Wolf");
}

void TestQrCodeCreationRequest::dialog_checks()
{
    QFETCH(QList<int>, before);
    QFETCH(QString, name);
    QFETCH(QList<int>, after);
    QFETCH(bool, option1);
    QFETCH(bool, option2);
    QFETCH(QString, alert);
    QFETCH(QString, picker);

    QrCodeCreationDialog dialog;
    QVERIFY(!dialog.option1() && !dialog.option2() && !dialog.name_enabled());
    QSignalSpy options(&dialog, &QrCodeCreationDialog::optionsChanged);
    // One list for all three signals, as separate spies could not show that close comes before
    // created.
    QStringList told;  // the signals in the order they came
    connect(&dialog, &QrCodeCreationDialog::alertRequested, this, [&](const QString &m) { told.append("alert " + m); });
    connect(&dialog, &QrCodeCreationDialog::closeRequested, this, [&] { told.append("close"); });
    connect(&dialog, &QrCodeCreationDialog::created, this, [&](bool o1, bool o2, const QString &n) {
        told.append(QString("created %1 %2 [%3]").arg(o1).arg(o2).arg(n));
    });

    int valid_clicks = 0;
    // Clicks once and checks the step against the state before it, so a wrong step in the middle
    // of a sequence fails even if the end state happens to be right.
    const auto click = [&](int option) {
        const bool was1 = dialog.option1();
        const bool was2 = dialog.option2();
        dialog.toggle(option);
        if (option == 1 || option == 2) {
            ++valid_clicks;
            // Exclusive: at most one active.
            QVERIFY(!(dialog.option1() && dialog.option2()));
            // A valid click inverts its own option: off becomes on, and a second click switches it
            // off again, leaving none chosen.
            QCOMPARE(option == 1 ? dialog.option1() : dialog.option2(), !(option == 1 ? was1 : was2));
        } else {
            QCOMPARE(dialog.option1(), was1);
            QCOMPARE(dialog.option2(), was2);
        }
        // The name field is enabled exactly while option 2 is active, after invalid clicks too.
        QCOMPARE(dialog.name_enabled(), dialog.option2());
    };
    for (int option : before)
        click(option);
    // A null name means the field was not touched, so set_name() is not called at all.
    if (!name.isNull())
        dialog.set_name(name);
    for (int option : after) {
        click(option);
        QCOMPARE(dialog.name(), name.isNull() ? QString() : name);  // kept, enabled or not
    }
    // One optionsChanged for each valid click: {1, 3, 0} gives 1, and {2} followed by {2, 1, 2}
    // gives 4.
    QCOMPARE(options.size(), valid_clicks);
    QCOMPARE(dialog.option1(), option1);
    QCOMPARE(dialog.option2(), option2);

    dialog.handle_qr_code_creation();
    // For option 1 alone the list must read "close", "created 1 0 []". A refused dialog gives the
    // alert and nothing else, neither close nor created.
    if (alert.isEmpty())
        QCOMPARE(told, (QStringList{"close", QString("created %1 %2 [%3]").arg(option1).arg(option2).arg(picker)}));
    else
        QCOMPARE(told, QStringList{"alert " + alert});  // the dialog stays open
}

void TestQrCodeCreationRequest::request_body_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("a code") << "0b9e8d7c-6f5a-4b3c-9d2e-1f0a9b8c7d6e"
                            << QByteArray(R"({"data": {"QRCode": "0b9e8d7c-6f5a-4b3c-9d2e-1f0a9b8c7d6e", )"
                                          R"("Status": "g\u00fcltig"}})");
    QTest::newRow("quote, backslash, umlaut and a control character")
            << QString("a\"b\\cü\x01")
            << QByteArray(R"({"data": {"QRCode": "a\"b\\c\u00fc\u0001", "Status": "g\u00fcltig"}})");
}

void TestQrCodeCreationRequest::request_body()
{
    QFETCH(QString, code);
    QFETCH(QByteArray, body);
    QCOMPARE(QrCodeCreation::request_body(code), body);
}

void TestQrCodeCreationRequest::request_as_sent_data()
{
    QTest::addColumn<QByteArray>("around");  // the blanks token.txt holds around the token

    QTest::newRow("the token alone") << QByteArray();
    QTest::newRow("blanks and a line end around it") << QByteArray(" \t\r\n");
}

void TestQrCodeCreationRequest::request_as_sent()
{
    QFETCH(QByteArray, around);

    // The blanks stand on both sides of the token, so trimming only the end would not be enough.
    write_bytes(m_dir->file("token.txt"), around + m_token.toUtf8() + around);
    QrCodeCreation creation;
    create(creation, true, QString());
    if (QTest::currentTestFailed())
        return;

    const QList<standin::Request> sent = creation_requests();
    QCOMPARE(sent.size(), 1);
    const QString code = sent_code();
    // Lower-case hex digits in groups of 8, 4, 4, 4 and 12; the anchors rule out braces or blanks
    // around the code.
    static const QRegularExpression uuid("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    QVERIFY2(uuid.match(code).hasMatch(), qPrintable(code));
    QCOMPARE(QString::fromStdString(sent[0].method), QString("POST"));
    QCOMPARE(QByteArray::fromStdString(sent[0].body),
             QByteArray(R"({"data": {"QRCode": ")") + code.toUtf8() + R"(", "Status": "g\u00fcltig"}})");
    // Exact comparison: a blank or line end left over from token.txt would show up here.
    QCOMPARE(QString::fromStdString(sent[0].headers.at("authorization")), "Bearer " + m_token);
    QCOMPARE(QString::fromStdString(sent[0].headers.at("content-type")), QString("application/json"));
    // The stand-in took it: the code is registered as "gültig".
    QCOMPARE(standin_session::attributes(*m_service, m_token, code).value("Status").toString(), QString("gültig"));

    // Every creation a code of its own.
    create(creation, true, QString());
    QCOMPARE(creation_requests().size(), 2);
    QVERIFY(sent_code() != code);
}

void TestQrCodeCreationRequest::owner_check_data()
{
    QTest::addColumn<Owner>("owner");

    QTest::newRow("none") << Owner();
    // Owner() holds no uuid at all, while Owner(QString()) holds an empty one; both must be
    // refused alike.
    QTest::newRow("empty") << Owner(QString());
    // This row and the next lie one character to either side of the right length, so a check for
    // "not empty" would let them through.
    QTest::newRow("one character short") << Owner(kAnna.chopped(1));
    QTest::newRow("one character over") << Owner(kAnna + "0");
}

void TestQrCodeCreationRequest::owner_check()
{
    QFETCH(Owner, owner);

    write_bytes(qr_file(), kHeader);
    QrCodeCreation creation;
    Watch watch(creation);
    StdoutCapture console;
    creation.create_qr_code(true, false, QString(), owner);
    // Waits although nothing should run: a job started by mistake would otherwise change the file
    // only after the checks.
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(console.lines(), QStringList{kOwnerConsole});
    QCOMPARE(watch.alert_texts(), QStringList{kOwnerAlert});
    QCOMPARE(watch.busy.size(), 0);  // never busy: nothing was asked
    QVERIFY(creation_requests().isEmpty());
    QCOMPARE(read_bytes(qr_file()), kHeader);
}

void TestQrCodeCreationRequest::cannot_start_data()
{
    QTest::addColumn<bool>("token");    // token.txt there
    QTest::addColumn<bool>("user");     // config.ini with [USER]
    QTest::addColumn<QString>("names");  // what the alert names

    QTest::newRow("no token.txt") << false << true << QString("token.txt");
    QTest::newRow("config.ini without [USER]") << true << false << QString("[USER]");
}

void TestQrCodeCreationRequest::cannot_start()
{
    QFETCH(bool, token);
    QFETCH(bool, user);
    QFETCH(QString, names);

    if (!token)
        QVERIFY(QFile::remove(m_dir->file("token.txt")));
    // The address of the running service is kept in both cases, so a request sent by mistake would
    // arrive and be counted below.
    write_bytes(m_dir->file("config.ini"), config_for(standin_session::url(*m_service), user));
    write_bytes(qr_file(), kHeader);
    QrCodeCreation creation;
    Watch watch(creation);
    creation.create_qr_code(true, false, QString(), kAnna);
    QVERIFY(FileJob::wait_for_all());

    const QStringList alerts = watch.alert_texts();
    QCOMPARE(alerts.size(), 1);
    // The alert must say what is missing, token.txt or [USER], and not merely that the creation
    // failed.
    QVERIFY2(alerts[0].startsWith("Der QR-Code kann nicht erstellt werden") && alerts[0].contains(names),
             qPrintable(alerts[0]));
    QCOMPARE(watch.busy.size(), 0);
    // Looks at all requests, not only those that create a code: nothing at all may reach the
    // service.
    QVERIFY(m_service->requests().empty());
    QCOMPARE(read_bytes(qr_file()), kHeader);
}

QTEST_MAIN(TestQrCodeCreationRequest)
#include "test_qr_code_creation_request.moc"
