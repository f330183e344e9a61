// The certificate PDF, built from the templates in the built res/ and read
// back with poppler's tools and zbarimg: pages and their order, where each
// text and the QR image land in both layouts, the embedded face, the QR
// image's content, the failures that keep the former file.
//
// pdftotext -bbox gives a word's box in points from the page's top-left
// corner: xMin is the first glyph's origin; yMin and yMax come from the
// face's Ascent and Descent in the FontDescriptor Qt writes (900 and -400
// for Expletus Sans), not from the glyphs' ink. So a 10 pt text with its
// baseline at PDF height y on a page h high has yMin = h - y - 9 and
// yMax = h - y + 4: baseline = h - (yMax - 4). The templates are A4
// (595 x 842 pt); the overlay's points count from the lower-left corner all
// the same.

#include "record/certificate.h"
#include "record/qr_image.h"
#include "record/record_module.h"
#include "support/log_watch.h"
#include "support/scratch_dir.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>

using certificate::Layout;

Q_DECLARE_METATYPE(certificate::Layout)

namespace {

const QString kCode1 = "0b9e4a2c-7d1f-4e3a-8b6c-5d2e1f0a9b8c";
const QString kCode2 = "7c4d2e1f-0a9b-4c8d-9e7f-6a5b4c3d2e1f";
const QDate kDate(2024, 3, 5);

// The page the test reads: the templates' A4 unless a test lays its own.
struct PageSize {
    double width = 595;
    double height = 842;
};
PageSize s_page;

// yMax - baseline and baseline - yMin of a 10 pt Expletus Sans text.
constexpr double kDescent = 4.0;
constexpr double kAscent = 9.0;

certificate::Record resident()
{
    return {{"UUID", "3f2b8c1e-5a4d-4e7b-9c2a-1d6e8f0a2b34"},
            {"Anrede", "Frau"},
            {"Vorname", "Jürgen-Änne"},
            {"Nachname", "Müßig"},
            {"Strasse", "Straße der Öffnung"},
            {"Hausnummer", "12"},
            {"Ort", "Köln"},
            {"Postleitzahl", "04711"}};
}

struct Word {
    QRectF box;  // points from the top-left corner
    QString text;
};

bool have(const char *tool) { return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(); }

// The program's standard output; empty, with a warning, when it failed.
QByteArray run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << program << args << process.readAllStandardError();
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

// The words of the page as pdftotext -bbox finds them.
QList<Word> words(const QString &pdf, int page)
{
    const QString html = QString::fromUtf8(
            run("pdftotext", {"-bbox", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"}));
    static const QRegularExpression word(
            R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    QList<Word> out;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        QString text = m.captured(5);
        text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&apos;", "'");
        text.replace("&amp;", "&");
        out.append({QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                           QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                    text});
    }
    return out;
}

QString page_text(const QString &pdf, int page)
{
    return QString::fromUtf8(
            run("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), "-layout", pdf, "-"}));
}

// The words on the baseline at PDF height `y` from x on, left to right,
// joined by single spaces; the first one's box in `first`.
QString line_from(const QList<Word> &page, double x, double y, QRectF *first = nullptr)
{
    QList<Word> line;
    for (const Word &w : page) {
        if (qAbs(w.box.bottom() - kDescent - (s_page.height - y)) <= 1 && w.box.left() >= x - 1)
            line.append(w);
    }
    std::sort(line.begin(), line.end(), [](const Word &a, const Word &b) { return a.box.left() < b.box.left(); });
    QStringList texts;
    for (const Word &w : line)
        texts.append(w.text);
    if (first && !line.isEmpty())
        *first = line.first().box;
    return texts.join(' ');
}

// "<face> <embedded>" per font pdffonts lists, the subset prefix dropped:
// "ExpletusSans yes".
QStringList fonts(const QString &pdf)
{
    QStringList out;
    const QStringList lines = QString::fromUtf8(run("pdffonts", {pdf})).split('\n', Qt::SkipEmptyParts);
    for (const QString &line : lines.mid(2)) {
        // name, type (one or two words), encoding, emb, sub, uni, object, generation
        const QStringList cols = line.split(' ', Qt::SkipEmptyParts);
        if (cols.size() >= 8)
            out.append(cols[0].section('+', -1) + ' ' + cols[cols.size() - 5]);
    }
    return out;
}

// Page `page` rendered at 4 px per point, grey.
QImage render(const QString &pdf, int page, const QString &prefix)
{
    run("pdftoppm", {"-r", "288", "-gray", "-png", "-singlefile", "-f", QString::number(page), "-l",
                     QString::number(page), pdf, prefix});
    return QImage(prefix + ".png");
}

// The box of the dark pixels inside the PDF rectangle `area`, in PDF points.
QRectF dark_box(const QImage &page, const QRectF &area)
{
    const double s = page.width() / s_page.width;
    const double h = s_page.height;
    int left = page.width(), right = -1, top = page.height(), bottom = -1;
    for (int py = int((h - area.bottom()) * s); py < int((h - area.top()) * s); ++py) {
        for (int px = int(area.left() * s); px < int(area.right() * s); ++px) {
            if (qGray(page.pixel(px, py)) < 128) {
                left = qMin(left, px);
                right = qMax(right, px);
                top = qMin(top, py);
                bottom = qMax(bottom, py);
            }
        }
    }
    if (right < 0)
        return QRectF();
    return QRectF(QPointF(left / s, h - (bottom + 1) / s), QPointF((right + 1) / s, h - top / s));
}

// Empty when the QR image on page 1 lies 100 x 100 pt with its lower-left
// corner at (400, y) (within 1 pt): its dark modules inside the quiet zone
// of 4 of (modules + 8) modules, as qr_0.png has them; else where they lie.
QString qr_in_place(const QString &pdf, double y, const QString &prefix)
{
    const QImage qr(QDir(QDir::tempPath()).filePath("qr_0.png"));
    if (qr.isNull())
        return "no qr_0.png";
    const double quiet = 100.0 * 4 / (qr.width() / 10);
    const QRectF found = dark_box(render(pdf, 1, prefix), QRectF(397, y - 3, 106, 106));
    const QRectF expected(QPointF(400 + quiet, y + quiet), QPointF(500 - quiet, y + 100 - quiet));
    if (qAbs(found.left() - expected.left()) <= 1 && qAbs(found.right() - expected.right()) <= 1
        && qAbs(found.top() - expected.top()) <= 1 && qAbs(found.bottom() - expected.bottom()) <= 1)
        return QString();
    return QString("dark modules at %1,%2 - %3,%4, expected %5,%6 - %7,%8")
            .arg(found.left()).arg(found.top()).arg(found.right()).arg(found.bottom())
            .arg(expected.left()).arg(expected.top()).arg(expected.right()).arg(expected.bottom());
}

// Whether the PNG file holds the QR image of `code` as the QR card draws it
// at level M (the same pixels, black on white; the file may store them in
// fewer bits).
bool same_qr(const QString &path, const QString &code)
{
    const QImage file(path, "PNG");
    const QImage expected = QImage::fromData(qr_image::png(code, qr_image::Level::M, 10, 4), "PNG");
    return !file.isNull() && file.convertToFormat(QImage::Format_Grayscale8) == expected;
}

// The advance of `text` in Expletus Sans regular at 10 pt, from the font's
// own metrics.
double advance(const QString &text)
{
    const QRawFont font(QStringLiteral(DASHBOARD_RES_DIR "/fonts/Expletus_Sans/ExpletusSans-Regular.ttf"), 10);
    const QList<quint32> glyphs = font.glyphIndexesForString(text);
    double width = 0;
    for (const QPointF &a : font.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics))
        width += a.x();
    return width;
}

// A one-page template made with qpdf: `content` as the page's content, the
// boxes on the page, or the MediaBox on the page tree for the page to inherit.
void write_template(const QString &path, const std::string &content, const QRectF &media, const QRectF &trim,
                    bool inherit_media)
{
    const auto box = [](const QRectF &r) {
        return QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(r.left(), r.top(), r.right(), r.bottom()));
    };
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
    if (!inherit_media)
        page.replaceKey("/MediaBox", box(media));
    page.replaceKey("/TrimBox", box(trim));
    QPDFPageDocumentHelper(pdf).addPage(pdf.makeIndirectObject(page), false);
    if (inherit_media)
        pdf.getRoot().getKey("/Pages").replaceKey("/MediaBox", box(media));
    const QByteArray file_name = QFile::encodeName(path);  // qpdf keeps the pointer until write()
    QPDFWriter writer(pdf, file_name.constData());
    writer.write();
}

}  // namespace

class TestCertificate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void baseline_relation();
    void texts_and_image_land_at_their_places_data();
    void texts_and_image_land_at_their_places();
    void pages_follow_the_codes();
    void date_texts_data();
    void date_texts();
    void empty_street_keeps_its_space();
    void overlay_sits_on_the_template_as_it_is_data();
    void overlay_sits_on_the_template_as_it_is();
    void failed_build_keeps_the_former_file_data();
    void failed_build_keeps_the_former_file();
    void bad_template_fails_data();
    void bad_template_fails();
    void file_that_cannot_be_replaced();
    void builds_off_the_main_thread();

private:
    QString build(Layout layout, const QStringList &codes, const certificate::Record &record = resident(),
                  const QDate &date = kDate);

    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_temp;
};

void TestCertificate::initTestCase()
{
    LogWatch::instance();
    ScratchDir dir;
    dir.link_res();
    record_module::load();
    QVERIFY(!record_module::font_family("Expletus_Sans").isEmpty());
}

void TestCertificate::init()
{
    for (const char *tool : {"pdftotext", "pdftoppm", "pdffonts", "pdfinfo", "zbarimg"}) {
        if (!have(tool))
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
    }
    m_dir = std::make_unique<ScratchDir>();
    m_dir->link_res();
    // The temporary folder the build writes to, apart from the user's.
    m_temp = std::make_unique<QTemporaryDir>(m_dir->file("tmp-XXXXXX"));
    QVERIFY(m_temp->isValid());
    qputenv("TMPDIR", QFile::encodeName(m_temp->path()));
    QCOMPARE(QDir::tempPath(), QDir(m_temp->path()).canonicalPath());
}

void TestCertificate::cleanup()
{
    s_page = PageSize();
    qunsetenv("TMPDIR");
    m_temp.reset();
    m_dir.reset();
}

QString TestCertificate::build(Layout layout, const QStringList &codes, const certificate::Record &record,
                               const QDate &date)
{
    try {
        return certificate::build_certificate_pdf(layout, codes, record, "Börge", "Öztürk", date);
    } catch (const certificate::Error &e) {
        qWarning() << e.text();
        return QString();
    }
}

void TestCertificate::baseline_relation()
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

void TestCertificate::texts_and_image_land_at_their_places_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<double>("dy");        // the texts' shift
    QTest::addColumn<double>("image_y");   // the QR image's lower edge
    QTest::newRow("print") << Layout::Print << 0.0 << 323.0;
    QTest::newRow("letterhead: texts 3 pt lower, image 2 pt higher") << Layout::Letterhead << -3.0 << 325.0;
}

void TestCertificate::texts_and_image_land_at_their_places()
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

void TestCertificate::pages_follow_the_codes()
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

void TestCertificate::date_texts_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("valid_until");
    QTest::newRow("leading zeros") << kDate << "05.03.2024" << "31.12.2024";
    QTest::newRow("last day of the year") << QDate(1999, 12, 31) << "31.12.1999" << "31.12.1999";
}

void TestCertificate::date_texts()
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

void TestCertificate::empty_street_keeps_its_space()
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

void TestCertificate::overlay_sits_on_the_template_as_it_is_data()
{
    QTest::addColumn<bool>("inherit_media");
    QTest::newRow("boxes on the page") << false;
    QTest::newRow("MediaBox from the page tree") << true;
}

void TestCertificate::overlay_sits_on_the_template_as_it_is()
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

void TestCertificate::failed_build_keeps_the_former_file_data()
{
    QTest::addColumn<QString>("missing");  // the record's key left out
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("reason");
    for (const char *key : {"Anrede", "Vorname", "Nachname", "Strasse", "Hausnummer", "Postleitzahl", "Ort"})
        QTest::addRow("no %s", key) << key << QStringList{kCode1, kCode2}
                                    << QString("Im Datensatz fehlt das Feld „%1“").arg(key);
    QTest::newRow("second code too long for a QR image")
            << "" << QStringList{kCode1, QString(3000, 'x')} << "lässt sich nicht als QR-Bild darstellen";
}

void TestCertificate::failed_build_keeps_the_former_file()
{
    QFETCH(QString, missing);
    QFETCH(QStringList, codes);
    QFETCH(QString, reason);
    const QDir temp(QDir::tempPath());
    write_bytes(temp.filePath("bescheinigung.pdf"), "the former certificate");
    certificate::Record record = resident();
    record.removeIf([&](const auto &pair) { return pair.first == missing; });

    try {
        certificate::build_certificate_pdf(Layout::Print, codes, record, "Börge", "Öztürk", kDate);
        QFAIL("the build did not fail");
    } catch (const certificate::Error &e) {
        QVERIFY2(e.text().contains(reason), qPrintable(e.text()));
    }
    QCOMPARE(read_bytes(temp.filePath("bescheinigung.pdf")), QByteArray("the former certificate"));
    // The first page's image came before its overlay.
    QVERIFY(same_qr(temp.filePath("qr_0.png"), kCode1));
    QCOMPARE(temp.entryList(QDir::Files).filter(".part"), QStringList());
}

void TestCertificate::bad_template_fails_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QByteArray>("content");  // none: no file
    QTest::addColumn<QString>("reason");
    QTest::newRow("print template missing") << Layout::Print << QByteArray()
                                            << "Die Vorlage %1/res/templates/pdf_ohne_kopfbogen.pdf fehlt";
    QTest::newRow("letterhead template missing") << Layout::Letterhead << QByteArray()
                                                 << "Die Vorlage %1/res/templates/pdf_mit_kopfbogen.pdf fehlt";
    QTest::newRow("template no PDF")
            << Layout::Print << QByteArray("no PDF at all\n")
            << "Die Vorlage %1/res/templates/pdf_ohne_kopfbogen.pdf kann nicht gelesen werden: ";
}

void TestCertificate::bad_template_fails()
{
    QFETCH(Layout, layout);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QDir().mkpath(m_dir->file("own/res/templates"));
    if (!content.isNull())
        write_bytes(m_dir->file("own/res/") + certificate::template_path(layout).mid(6), content);
    QDir::setCurrent(m_dir->file("own"));
    write_bytes(QDir(QDir::tempPath()).filePath("bescheinigung.pdf"), "the former certificate");
    try {
        certificate::build_certificate_pdf(layout, {kCode1}, resident(), "Börge", "Öztürk", kDate);
        QFAIL("the build did not fail");
    } catch (const certificate::Error &e) {
        QVERIFY2(e.text().startsWith(reason.arg(QDir::currentPath())), qPrintable(e.text()));
    }
    QCOMPARE(read_bytes(QDir(QDir::tempPath()).filePath("bescheinigung.pdf")), QByteArray("the former certificate"));
}

void TestCertificate::file_that_cannot_be_replaced()
{
    // A folder in the file's place: the rename fails, as for a file another
    // program holds open on Windows.
    const QDir temp(QDir::tempPath());
    QVERIFY(temp.mkpath("bescheinigung.pdf/inside"));
    try {
        certificate::build_certificate_pdf(Layout::Print, {kCode1}, resident(), "Börge", "Öztürk", kDate);
        QFAIL("the build did not fail");
    } catch (const certificate::Error &e) {
        QVERIFY2(e.text().startsWith(QString("Die Bescheinigung %1 kann nicht ersetzt werden; ist sie noch in einem "
                                             "anderen Programm geöffnet?")
                                             .arg(temp.filePath("bescheinigung.pdf"))),
                 qPrintable(e.text()));
    }
    QVERIFY(QFileInfo(temp.filePath("bescheinigung.pdf/inside")).isDir());
    QCOMPARE(temp.entryList(QDir::Files), QStringList{"qr_0.png"});
}

void TestCertificate::builds_off_the_main_thread()
{
    // No widget and no QML: a worker thread builds it as the main one does.
    QString pdf;
    std::unique_ptr<QThread> worker(QThread::create([&] { pdf = build(Layout::Letterhead, {kCode2}); }));
    worker->start();
    QVERIFY(worker->wait());
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(line_from(words(pdf, 1), 350, 430), kCode2);
    QCOMPARE(line_from(words(pdf, 1), 80, 670), QString("Jürgen-Änne Müßig"));
}

QTEST_MAIN(TestCertificate)
#include "test_certificate.moc"
