/*
 * Turns the rows of the QR code file into twelve monthly counts and a total. The constructor first
 * shows zeros, then load_qr_data() runs in a file job without touching the object, and the
 * callback stores its rows and problem text before show_counts() rebuilds the table. Counting goes
 * through analyze_data(), which leaves out rows whose date use_date_month() rejects. The problem
 * text must be set before show_counts(), because that text decides whether the table gets rows.
 */
#include "overview/statistik_screen.h"

#include "core/console.h"
#include "core/error_log.h"
#include "data/file_problem.h"
#include "data/qr_code_file.h"
#include "overview/statistik_config.h"

#include <QDate>
#include <array>
#include <stdexcept>

namespace {

// A row with this text in the date field counts as having no date and is skipped without the
// warning for an invalid one.
const QString kNoUseDate = QStringLiteral("kein Aktualisierungsdatum");

// Reads `min` to `max` ASCII digits at `pos`; -1 when there are fewer.
int digits(QStringView text, qsizetype &pos, int min, int max)
{
    int value = 0;
    int n = 0;
    // Stops at `max` even if more digits follow: from "123" with a maximum of 2 it reads 12 and
    // leaves the 3, on which the caller's next separator check fails. `pos` moves past what was
    // read even when the result is -1.
    while (n < max && pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
        value = value * 10 + (text[pos].unicode() - u'0');
        ++pos;
        ++n;
    }
    return n >= min ? value : -1;
}

bool literal(QStringView text, qsizetype &pos, char16_t c)
{
    // `pos` advances only on a match, and the bounds test comes first so that the end of the text
    // counts as a mismatch.
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// `prefix` and the row as a list ("['a', 'b']") in `line`, reused from row
// to row: a large file has many rows to describe.
const QString &describe(QString &line, QLatin1String prefix, const CsvTable &rows, qsizetype r)
{
    // The result refers to the caller's `line`, so it holds only until that string is next
    // changed.
    line.resize(0);
    line += prefix;
    line += u'[';
    for (qsizetype f = 0; f < rows.field_count(r); ++f) {
        if (f > 0)
            line += QLatin1String(", ");
        line += u'\'';
        line += rows.field(r, f);
        line += u'\'';
    }
    line += u']';
    return line;
}

}  // namespace

StatistikScreen::StatistikScreen(QObject *parent)
    : ResizableScreen(QStringLiteral("statistik_screen"), module_view(QStringLiteral("overview/StatistikScreenView.qml")),
                      parent),
      german_month_names{QStringLiteral("Januar"), QStringLiteral("Februar"), QStringLiteral("März"),
                         QStringLiteral("April"),  QStringLiteral("Mai"),     QStringLiteral("Juni"),
                         QStringLiteral("Juli"),   QStringLiteral("August"),  QStringLiteral("September"),
                         QStringLiteral("Oktober"), QStringLiteral("November"), QStringLiteral("Dezember")},
      m_table(new MonthTable(this)),
      m_job(new FileJob(this))
{
    show_counts(false);  // zeros until the file is read
    // The path is fetched before the job starts and captured by value, so the job needs nothing
    // from the screen.
    const std::optional<QString> path = statistik_config::read_config().path_qrcodes;
    m_job->run([path] { return load_qr_data(path); },
               [this](FileJob::Outcome<Loaded> outcome) {
                   Loaded loaded = outcome.take();  // load_qr_data throws nothing
                   m_qr_data = std::move(loaded.rows);
                   if (loaded.problem != m_load_problem) {
                       m_load_problem = loaded.problem;
                       emit loadProblemChanged();
                   }
                   show_counts(true);
               });
}

void StatistikScreen::show_counts(bool print)
{
    const QMap<QString, int> counts = analyze_data(m_qr_data);
    // The total adds up the counted rows only; rows skipped for a missing or invalid date are not
    // in it.
    int total = 0;
    for (const int n : counts)
        total += n;

    MonthTable::Rows rows;
    QStringList printed;
    // Walking the name list gives calendar order and fills absent months with 0; the map itself is
    // sorted by name and would begin with April.
    for (const QString &month : german_month_names) {
        rows.append({month, counts.value(month, 0)});
        printed.append(QStringLiteral("('%1', %2)").arg(month).arg(counts.value(month, 0)));
    }
    if (print)
        console::line(u'[' + printed.join(QStringLiteral(", ")) + u']');
    // Added after the console line is built, so the total appears in the table but not in the
    // printed list.
    rows.append({QStringLiteral("Insgesamt"), total});
    // A file that could not be read has no counts: the line stands in
    // place of zeros.
    m_table->set_rows(m_load_problem.isEmpty() ? rows : MonthTable::Rows());
}

StatistikScreen::Loaded StatistikScreen::load_qr_data(const std::optional<QString> &path)
{
    if (!path) {
        error_log::error(QStringLiteral("Fehler beim Laden der qrcodes.csv: %s"),
                         QStringLiteral("Kein Pfad zur QR-Code-Datei, die Konfiguration ist nicht lesbar."));
        return {{}, file_problem::no_path(QStringLiteral("QR-Code-Datei"))};
    }
    try {
        // Failures become a log line and a problem text here, so the job's callback can take the
        // result without a handler of its own.
        CsvTable rows = qr_code_file::rows_after_header(*path);
        error_log::info(QStringLiteral("QR-Daten erfolgreich geladen."));
        return {std::move(rows), QString()};
    } catch (const MissingFileError &e) {
        error_log::error(QStringLiteral("qrcodes.csv Datei nicht gefunden."));
        return {{}, file_problem::text(e, *path, file_problem::Again::Restart)};
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Laden der qrcodes.csv: %s"), QString::fromUtf8(e.what()));
        return {{}, file_problem::text(e, *path, file_problem::Again::Restart)};
    }
}

QMap<QString, int> StatistikScreen::analyze_data(const CsvTable &rows) const
{
    // Index 0 is January; the braces start all twelve at zero.
    std::array<int, 12> per_month{};
    QString line;
    for (qsizetype r = 0; r < rows.row_count(); ++r) {
        error_log::info(describe(line, QLatin1String("Verarbeite Zeile: "), rows, r));  // debug level
        const QStringView use_date = rows.field(r, 3);
        // The date is taken by its fixed position, the fourth field, not by a header name.
        if (rows.field_count(r) < 4 || use_date.isEmpty() || use_date == kNoUseDate) {
            error_log::info(describe(line, QLatin1String("Kein gültiges UseDate für Zeile: "), rows, r));
            continue;
        }
        const int month = use_date_month(use_date);
        // Reusing `line` does not disturb `use_date`, which views the table's data and not this
        // string.
        line.resize(0);
        if (month == 0) {
            error_log::warning(line.append(QLatin1String("Ungültiges Datum: ")).append(use_date));
            continue;
        }
        // use_date_month() gives 1 to 12 at this point, so the index stays within 0 to 11; March,
        // 3, goes to index 2.
        ++per_month[size_t(month - 1)];
        // debug level
        error_log::info(line.append(QLatin1String("Datum erkannt: "))
                                .append(use_date)
                                .append(QLatin1String(" -> "))
                                .append(german_month_names[month - 1]));
    }
    QMap<QString, int> counts;
    for (size_t m = 0; m < per_month.size(); ++m) {
        // Months without uses are left out of the map, and show_counts() supplies their zeros.
        if (per_month[m] > 0)
            counts.insert(german_month_names[qsizetype(m)], per_month[m]);
    }
    return counts;
}

// Reads the text from left to right, each part starting where the last one stopped, and gives up
// at the first mismatch. "2024-3-7T9:05:00.5Z" gives 3, since one-digit parts are accepted except
// for the year. The month is taken as written, without conversion to local time.
int StatistikScreen::use_date_month(QStringView text)
{
    qsizetype pos = 0;
    const int year = digits(text, pos, 4, 4);
    if (year < 0 || !literal(text, pos, u'-'))
        return 0;
    const int month = digits(text, pos, 1, 2);
    if (month < 0 || !literal(text, pos, u'-'))
        return 0;
    const int day = digits(text, pos, 1, 2);
    if (day < 0 || !literal(text, pos, u'T'))
        return 0;
    const int hour = digits(text, pos, 1, 2);
    if (hour < 0 || !literal(text, pos, u':'))
        return 0;
    const int minute = digits(text, pos, 1, 2);
    if (minute < 0 || !literal(text, pos, u':'))
        return 0;
    const int second = digits(text, pos, 1, 2);
    if (second < 0 || !literal(text, pos, u'.'))
        return 0;
    // The fraction must be present but its value is not used. The final position test rejects text
    // after the Z.
    if (digits(text, pos, 1, 6) < 0 || !literal(text, pos, u'Z') || pos != text.size())
        return 0;
    // The digits alone do not make a date: "2024-02-30T10:00:00.0Z" passes every step above and is
    // refused here because February has no 30th.
    if (!QDate::isValid(year, month, day) || year < 1 || hour > 23 || minute > 59 || second > 59)
        return 0;
    return month;
}
