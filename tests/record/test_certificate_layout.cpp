// The certificate PDF, built from the templates in the built res/ and read
// back: pages and their order, where each text and the QR image land in
// both layouts, the embedded face, the QR image's content, and the overlay
// on a template as it is.

#include "certificate_fixture.h"

class TestCertificateLayout : public QObject, public CertificateFixture {
    Q_OBJECT

private slots:
    void initTestCase() { CertificateFixture::initTestCase(); }
    void init() { CertificateFixture::init(); }
    void cleanup() { CertificateFixture::cleanup(); }
    void baseline_relation();
    void texts_and_image_land_at_their_places_data();
    void texts_and_image_land_at_their_places();
    void pages_follow_the_codes();
    void date_texts_data();
    void date_texts();
    void empty_street_keeps_its_space();
    void overlay_sits_on_the_template_as_it_is_data();
    void overlay_sits_on_the_template_as_it_is();
};

void TestCertificateLayout::baseline_relation()
{
    // A text with descenders and one without on the same baseline get the
    // same box: the face's, not the glyphs'.
    const QString pdf = build(Layout::Print, {kCode1}, resident());
    QVERIFY(!pdf.isEmpty());
    QRectF code, salutation, name;
    QCOMPARE(line_from(words(pdf, 1), 350, 433, &code), kCode1);
    QCOMPARE(line_from(words(pdf, 1), 80, 688, &salutation), QString("Frau"));
    QCOMPARE(line_from(words(pdf, 1), 80, 673, &name), QString("Jürgen-Änne Müßig"));
    for (const auto &[box, y] : {std::pair{code, 433}, {salutation, 688}, {name, 673}}) {
        QVERIFY(qAbs(box.bottom() - (s_page.height - y) - kDescent) < 0.01);
        QVERIFY(qAbs((s_page.height - y) - box.top() - kAscent) < 0.01);
    }
}

void TestCertificateLayout::texts_and_image_land_at_their_places_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<double>("dy");        // the texts' shift
    QTest::addColumn<double>("image_y");   // the QR image's lower edge
    QTest::newRow("print") << Layout::Print << 0.0 << 323.0;
    QTest::newRow("letterhead: texts 3 pt lower, image 2 pt higher") << Layout::Letterhead << -3.0 << 325.0;
}

void TestCertificateLayout::texts_and_image_land_at_their_places()
{
    QFETCH(Layout, layout);
    QFETCH(double, dy);
    QFETCH(double, image_y);

    const QString pdf = build(layout, {kCode1});
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(pdf, QDir(QDir::tempPath()).filePath("bescheinigung.pdf"));
    const QList<Word> page = words(pdf, 1);
    struct Expected {
        double x, y;
        QString text;
    };
    const QList<Expected> expected = {
            {80, 688, "Frau"},
            {80, 673, "Jürgen-Änne Müßig"},
            {80, 658, "Straße der Öffnung 12"},
            {80, 643, "04711 Köln"},
            {425, 656, "Börge Öztürk"},
            {425, 567, "05.03.2024"},
            {350, 433, kCode1},
            {222, 257, "31.12.2024"},
    };
    for (const Expected &e : expected) {
        QRectF first;
        QCOMPARE(line_from(page, e.x, e.y + dy, &first), e.text);
        QVERIFY2(qAbs(first.left() - e.x) <= 1, qPrintable(e.text));
        // 10 pt of the regular face: the first word's width as the font
        // measures it.
        const QString word = e.text.section(' ', 0, 0);
        QVERIFY2(qAbs(first.width() - advance(word)) <= 0.5,
                 qPrintable(QString("%1: %2 vs %3").arg(word).arg(first.width()).arg(advance(word))));
    }

    const QString misplaced = qr_in_place(pdf, image_y, m_dir->file("page"));
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));

    // Every face on the page embedded, the template's as the overlay's.
    const QStringList faces = fonts(pdf);
    QVERIFY(faces.contains("ExpletusSans yes"));
    QCOMPARE(faces.filter(" no"), QStringList());
}

void TestCertificateLayout::pages_follow_the_codes()
{
    QFile::remove(QDir(QDir::tempPath()).filePath("qr_0.png"));
    write_bytes(QDir(QDir::tempPath()).filePath("qr_1.png"), "an older image");
    const QString pdf = build(Layout::Letterhead, {kCode2, kCode1});
    QVERIFY(!pdf.isEmpty());
    const QString info = QString::fromUtf8(run("pdfinfo", {pdf}));
    QVERIFY2(info.contains(QRegularExpression("Pages:\\s+2\\n")), qPrintable(info));
    // The templates' A4, which every page keeps.
    QVERIFY2(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 842(\\.\\d+)? pts \\(A4\\)")), qPrintable(info));
    // The parts' version (the templates' soft masks want 1.4).
    QVERIFY2(info.contains(QRegularExpression("PDF version:\\s+1\\.4\\n")), qPrintable(info));

    const QStringList codes = {kCode2, kCode1};
    for (int i = 0; i < 2; ++i) {
        // Each page carries its own overlay only.
        const QString text = page_text(pdf, i + 1);
        QVERIFY2(text.contains(codes[i]), qPrintable(text));
        QVERIFY2(!text.contains(codes[1 - i]), qPrintable(text));
        QCOMPARE(text.count("Jürgen-Änne Müßig"), 1);
        render(pdf, i + 1, m_dir->file(QString("page%1").arg(i)));
        QCOMPARE(QString::fromUtf8(run("zbarimg", {"--raw", "-q", m_dir->file(QString("page%1.png").arg(i))}))
                         .trimmed(),
                 codes[i]);
        // The image written beside it, replacing any: black on white, level
        // M, 10 px per module, a quiet zone of 4 modules.
        QVERIFY(same_qr(QDir(QDir::tempPath()).filePath(QString("qr_%1.png").arg(i)), codes[i]));
    }
}

void TestCertificateLayout::date_texts_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("valid_until");
    QTest::newRow("leading zeros") << kDate << "05.03.2024" << "31.12.2024";
    QTest::newRow("last day of the year") << QDate(1999, 12, 31) << "31.12.1999" << "31.12.1999";
}

void TestCertificateLayout::date_texts()
{
    QFETCH(QDate, date);
    QFETCH(QString, shown);
    QFETCH(QString, valid_until);
    const QString pdf = build(Layout::Print, {kCode1}, resident(), date);
    QVERIFY(!pdf.isEmpty());
    const QList<Word> page = words(pdf, 1);
    QCOMPARE(line_from(page, 425, 567), shown);
    QCOMPARE(line_from(page, 222, 257), valid_until);
}

void TestCertificateLayout::empty_street_keeps_its_space()
{
    certificate::Record record = resident();
    for (auto &pair : record) {
        if (pair.first == "Strasse")
            pair.second.clear();
    }
    const QString pdf = build(Layout::Print, {kCode1}, record);
    QVERIFY(!pdf.isEmpty());
    // " 12": the number one space's advance right of the line's start.
    QRectF first;
    QCOMPARE(line_from(words(pdf, 1), 79, 658, &first), QString("12"));
    QVERIFY2(qAbs(first.left() - (80 + advance(" "))) <= 0.3, qPrintable(QString::number(first.left())));
}

void TestCertificateLayout::overlay_sits_on_the_template_as_it_is_data()
{
    QTest::addColumn<bool>("inherit_media");
    QTest::newRow("boxes on the page") << false;
    QTest::newRow("MediaBox from the page tree") << true;
}

void TestCertificateLayout::overlay_sits_on_the_template_as_it_is()
{
    // A template whose MediaBox does not start at 0 0, with a smaller
    // TrimBox, whose content leaves a scale set: the overlay keeps its own
    // size and sits at the MediaBox's corner.
    QFETCH(bool, inherit_media);
    QDir().mkpath(m_dir->file("own/res/templates"));
    QFile::link(QStringLiteral(DASHBOARD_RES_DIR "/fonts"), m_dir->file("own/res/fonts"));
    const QRectF media(QPointF(100, 50), QPointF(712, 842));
    const QRectF trim(QPointF(150, 100), QPointF(662, 792));
    s_page = {media.width(), media.height()};
    write_template(m_dir->file("own/res/templates/pdf_ohne_kopfbogen.pdf"),
                   "0.5 0 0 0.5 0 0 cm 0 0 1 rg 200 100 20 20 re f\n", media, trim, inherit_media);
    QDir::setCurrent(m_dir->file("own"));

    const QString pdf = build(Layout::Print, {kCode1});
    QVERIFY(!pdf.isEmpty());
    const QString info = QString::fromUtf8(run("pdfinfo", {"-box", pdf}));
    QVERIFY2(info.contains(QRegularExpression("MediaBox:\\s+100\\.00\\s+50\\.00\\s+712\\.00\\s+842\\.00")),
             qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression("TrimBox:\\s+150\\.00\\s+100\\.00\\s+662\\.00\\s+792\\.00")),
             qPrintable(info));

    // Positions from the MediaBox's corner, as on a template at 0 0.
    const QList<Word> page = words(pdf, 1);
    QRectF first;
    QCOMPARE(line_from(page, 80, 688, &first), QString("Frau"));
    QVERIFY(qAbs(first.left() - 80) <= 1);
    QCOMPARE(line_from(page, 350, 433, &first), kCode1);
    QVERIFY(qAbs(first.left() - 350) <= 1);
    QVERIFY(qAbs(first.width() - advance(kCode1)) <= 0.5);
    const QString misplaced = qr_in_place(pdf, 323, m_dir->file("page"));
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
    QCOMPARE(QString::fromUtf8(run("zbarimg", {"--raw", "-q", m_dir->file("page.png")})).trimmed(), kCode1);
    // The template's square, 20 pt at half scale from the MediaBox's corner,
    // kept as it was.
    const QImage rendered(m_dir->file("page.png"));
    const double s = rendered.width() / s_page.width;
    QVERIFY(qGray(rendered.pixel(int(5 * s), rendered.height() - 1 - int(5 * s))) < 128);
    QVERIFY(qGray(rendered.pixel(int(15 * s), rendered.height() - 1 - int(15 * s))) > 200);
    // The overlay's face, the only one on the page, embedded.
    QCOMPARE(fonts(pdf), QStringList{"ExpletusSans yes"});
}

QTEST_MAIN(TestCertificateLayout)
#include "test_certificate_layout.moc"
