#pragma once
// The rows of a data file, held compactly: the file's decoded text stays one
// block and each field is a span of it, so a register of a million rows costs
// about three times its file size instead of a text object per field. This
// is the one CSV reader (csv::parse hands its rows out as lists); writing
// gives the codec's form (minimal quoting, CR LF).

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QByteArray>
#include <cstdint>
#include <optional>
#include <vector>

class CsvTable {
public:
    CsvTable() = default;

    // Where a text to parse begins.
    enum class Start {
        File,   // a whole file's text: a byte-order mark (U+FEFF) at its start is passed over
        Piece,  // lines from within a file: a U+FEFF at the start is text
    };
    // Every record of `text` in file order; an empty line is a row without
    // fields. Throws std::length_error for a text of 2^32 characters or more.
    static CsvTable parse(QString text, Start start = Start::File);

    qsizetype row_count() const { return qsizetype(m_rows.size()); }
    bool empty() const { return m_rows.empty(); }
    qsizetype field_count(qsizetype row) const { return m_rows[size_t(row)].count; }
    // Field `field` of `row`; empty past the row's end.
    QStringView field(qsizetype row, qsizetype field) const;
    QStringList row(qsizetype row) const;

    // Removes the first row and gives its fields (the header line).
    QStringList take_first_row();
    void append_row(const QStringList &fields);
    void replace_row(qsizetype row, const QStringList &fields);
    // The first row whose field 0 is exactly `uuid`, or -1.
    qsizetype find_uuid(QStringView uuid) const;

    // Every row as written to the file, each ended by `line_end` (CR LF or
    // LF), quoted as csv::encode_field does for that line end.
    void encode_rows(QString &out, QStringView line_end = u"\r\n") const;
    // One row as written, ended by CR LF.
    static void encode_row(QString &out, const QStringList &fields);

private:
    struct Span {
        uint32_t start;
        uint32_t length;
    };
    struct RowRef {
        uint32_t first;  // index of its first span
        uint32_t count;
    };

    Span store(QStringView text);
    void encode_row_at(QString &out, qsizetype row, QStringView line_end) const;

    QString m_chars;           // the decoded text, then fields stored later
    std::vector<Span> m_spans;
    std::vector<RowRef> m_rows;
};
