#pragma once
// What the certificate PDF tests share: the resident and codes they print,
// the page read back with poppler's tools and zbarimg, and a scratch folder
// with the built res/ and a temporary folder of its own.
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

inline const QString kCode1 = "0b9e4a2c-7d1f-4e3a-8b6c-5d2e1f0a9b8c";
inline const QString kCode2 = "7c4d2e1f-0a9b-4c8d-9e7f-6a5b4c3d2e1f";
inline const QDate kDate(2024, 3, 5);

// The page the test reads: the templates' A4 unless a test lays its own.
struct PageSize {
    double width = 595;
    double height = 842;
};

inline PageSize s_page;

// yMax - baseline and baseline - yMin of a 10 pt Expletus Sans text.
inline constexpr double kDescent = 4.0;
inline constexpr double kAscent = 9.0;

inline certificate::Record resident()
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

inline bool have(const char *tool) { return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(); }

// The program's standard output; empty, with a warning, when it failed.
inline QByteArray run(const QString &program, const QStringList &args)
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
inline QList<Word> words(const QString &pdf, int page)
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

inline QString page_text(const QString &pdf, int page)
{
    return QString::fromUtf8(
            run("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), "-layout", pdf, "-"}));
}

// The words on the baseline at PDF height `y` from x on, left to right,
// joined by single spaces; the first one's box in `first`.
inline QString line_from(const QList<Word> &page, double x, double y, QRectF *first = nullptr)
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
inline QStringList fonts(const QString &pdf)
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
inline QImage render(const QString &pdf, int page, const QString &prefix)
{
    run("pdftoppm", {"-r", "288", "-gray", "-png", "-singlefile", "-f", QString::number(page), "-l",
                     QString::number(page), pdf, prefix});
    return QImage(prefix + ".png");
}

// The box of the dark pixels inside the PDF rectangle `area`, in PDF points.
inline QRectF dark_box(const QImage &page, const QRectF &area)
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
inline QString qr_in_place(const QString &pdf, double y, const QString &prefix)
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
inline bool same_qr(const QString &path, const QString &code)
{
    const QImage file(path, "PNG");
    const QImage expected = QImage::fromData(qr_image::png(code, qr_image::Level::M, 10, 4), "PNG");
    return !file.isNull() && file.convertToFormat(QImage::Format_Grayscale8) == expected;
}

// The advance of `text` in Expletus Sans regular at 10 pt, from the font's
// own metrics.
inline double advance(const QString &text)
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
inline void write_template(const QString &path, const std::string &content, const QRectF &media, const QRectF &trim,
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

// What every test here starts from, and the helpers they share.
struct CertificateFixture {
    void initTestCase();
    void init();
    void cleanup();

    QString build(Layout layout, const QStringList &codes, const certificate::Record &record = resident(),
                  const QDate &date = kDate);

    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_temp;
};

inline void CertificateFixture::initTestCase()
{
    LogWatch::instance();
    ScratchDir dir;
    dir.link_res();
    record_module::load();
    QVERIFY(!record_module::font_family("Expletus_Sans").isEmpty());
}

inline void CertificateFixture::init()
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

inline void CertificateFixture::cleanup()
{
    s_page = PageSize();
    qunsetenv("TMPDIR");
    m_temp.reset();
    m_dir.reset();
}

inline QString CertificateFixture::build(Layout layout, const QStringList &codes, const certificate::Record &record,
                                         const QDate &date)
{
    try {
        return certificate::build_certificate_pdf(layout, codes, record, "Börge", "Öztürk", date);
    } catch (const certificate::Error &e) {
        qWarning() << e.text();
        return QString();
    }
}
