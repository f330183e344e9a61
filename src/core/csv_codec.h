#pragma once
// The data files' CSV form: ";" between fields, a field quoted with '"' only
// when it must be, CR LF written; CR LF, LF and a lone CR read alike.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace csv {

using Row = QStringList;

inline constexpr QChar kSeparator = u';';
inline constexpr QStringView kLineEnd = u"\r\n";

// One field as written: quoted (inner quotes doubled) when it holds the
// separator, a quote, or a character of `line_end` (CR or LF for the usual
// CR LF; only LF for rows ended in LF, so a lone CR then stays bare, as the
// picker save has always written it), or begins with U+FEFF (which would
// read as the encoding mark at a file's start); as it stands otherwise.
QString encode_field(const QString &field, QStringView line_end = kLineEnd);

// One row as written, ending in `line_end`. A row of one empty field is
// written as "" so that it does not read back as an empty line.
QString encode_row(const Row &row, QStringView line_end = kLineEnd);

// Every row of a whole file's text, in file order, read by CsvTable. Line breaks inside a
// quoted field belong to the field; a byte-order mark at the start is the
// encoding mark, no part of the first field. Reading is lenient, never an error:
// - an empty line is a row without fields;
// - a quote inside an unquoted field is an ordinary character;
// - text after a closing quote joins the field, unquoted from there on;
// - a quote left open at the end of the text ends its field and row there.
QList<Row> parse(QStringView text);

}  // namespace csv
