// The CSV form of the database file and the QR code file: what is written
// byte for byte, and how leniently text is read back.

#include "core/csv_codec.h"

#include <QtTest>

using Rows = QList<csv::Row>;

// Checks the CSV codec in both directions: the encoding functions against exact text, and parse
// against the rows it should give. Qt Test calls the slot ending in _data first and then runs its
// namesake once per row, so the names in QFETCH must match those in addColumn. The round trip
// feeds the encoder's output back to the parser, while the reading tests use handwritten text the
// encoder would not produce. The tests share no state, so their order does not matter.
class TestCsvCodec : public QObject {
    Q_OBJECT

private slots:
    void field_round_trip_data();
    void field_round_trip();
    void row_bytes_data();
    void row_bytes();
    void line_ends_read_alike_data();
    void line_ends_read_alike();
    void line_breaks_inside_quotes();
    void lenient_reading_data();
    void lenient_reading();
    void parsed_fields_stand_alone();
};

void TestCsvCodec::field_round_trip_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("written");

    QTest::newRow("plain") << "Lindenweg" << "Lindenweg";
    QTest::newRow("separator") << "12;14" << "\"12;14\"";
    QTest::newRow("quote") << "Haus \"Zur Post\"" << "\"Haus \"\"Zur Post\"\"\"";
    // The quote is doubled and the result wrapped in two more, which makes four.
    QTest::newRow("only a quote") << "\"" << "\"\"\"\"";
    QTest::newRow("CR") << "a\rb" << "\"a\rb\"";
    QTest::newRow("LF") << "a\nb" << "\"a\nb\"";
    QTest::newRow("CR LF") << "a\r\nb" << "\"a\r\nb\"";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("umlauts") << "Jürgen Weiß-Öztürk" << "Jürgen Weiß-Öztürk";
    // Blanks call for no quotes, so the parser must not trim them or the round trip would lose
    // them.
    QTest::newRow("blanks and comma kept") << " Anna, Berta " << " Anna, Berta ";
    // Bare, it would read as the encoding mark at the start of a file.
    // (QStringLiteral: a text made from UTF-8 bytes drops a mark at its start.)
    QTest::newRow("beginning with U+FEFF") << QStringLiteral("\ufeffx") << QStringLiteral("\"\ufeffx\"");
    QTest::newRow("U+FEFF inside") << QStringLiteral("x\ufeff") << QStringLiteral("x\ufeff");
}

void TestCsvCodec::field_round_trip()
{
    QFETCH(QString, field);
    QFETCH(QString, written);

    QCOMPARE(csv::encode_field(field), written);
    // Alone, between others and last in its row.
    for (const csv::Row &row : {csv::Row{field}, csv::Row{"x", field, "y"}, csv::Row{"x", field}})
        QCOMPARE(csv::parse(csv::encode_row(row)), Rows{row});
}

void TestCsvCodec::row_bytes_data()
{
    QTest::addColumn<csv::Row>("row");
    QTest::addColumn<QString>("line_end");
    QTest::addColumn<QString>("written");

    QTest::newRow("header, CR LF") << csv::Row{"UUID", "Anrede", "Vorname"} << "\r\n"
                                   << "UUID;Anrede;Vorname\r\n";
    QTest::newRow("empty fields") << csv::Row{"a", "", ""} << "\r\n" << "a;;\r\n";
    QTest::newRow("one empty field") << csv::Row{""} << "\r\n" << "\"\"\r\n";
    QTest::newRow("no fields") << csv::Row{} << "\r\n" << "\r\n";
    QTest::newRow("picker save, LF") << csv::Row{"id", "Meier; Tochter"} << "\n"
                                     << "id;\"Meier; Tochter\"\n";
    // Rows ended in LF quote a field for LF only; a lone CR stays bare.
    QTest::newRow("LF rows, CR bare") << csv::Row{"a\rb", "c\nd"} << "\n" << "a\rb;\"c\nd\"\n";
}

void TestCsvCodec::row_bytes()
{
    QFETCH(csv::Row, row);
    QFETCH(QString, line_end);
    QFETCH(QString, written);

    QCOMPARE(csv::encode_row(row, line_end), written);
}

void TestCsvCodec::line_ends_read_alike_data()
{
    QTest::addColumn<QString>("text");

    const QString lines[] = {"UUID;Status", "1;g\u00fcltig", "2;\"a;b\""};
    // The first pair is spelled out because it fixes the element type, which the bare braces after
    // it cannot supply.
    for (const auto &[name, end] : {std::pair{"CR LF", "\r\n"}, {"LF", "\n"}, {"CR", "\r"}}) {
        const QString text = QStringList(std::begin(lines), std::end(lines)).join(end);
        QTest::newRow(name) << text + end;
        // A final line end closes the last row and starts no new one, so both forms must give the
        // same three rows.
        QTest::addRow("%s, last line unended", name) << text;
    }
    // Line ends are recognised one by one, not settled by the first one found.
    QTest::newRow("mixed") << lines[0] + "\r\n" + lines[1] + "\n" + lines[2] + "\r";
}

void TestCsvCodec::line_ends_read_alike()
{
    QFETCH(QString, text);

    const Rows expected{{"UUID", "Status"}, {"1", "g\u00fcltig"}, {"2", "a;b"}};
    QCOMPARE(csv::parse(text), expected);
}

void TestCsvCodec::line_breaks_inside_quotes()
{
    const QString text = "1;\"zwei\r\nZeilen\";x\r\n"
                         "2;\"a\nb\"\n"
                         "3;\"c\rd\"\r"
                         "4;\"\r\n\r\n\"\r\n";
    // Breaks inside quotes come back unchanged, not unified to one form; the two in row 4 make one
    // field, not empty rows.
    const Rows expected{{"1", "zwei\r\nZeilen", "x"},
                        {"2", "a\nb"},
                        {"3", "c\rd"},
                        {"4", "\r\n\r\n"}};
    QCOMPARE(csv::parse(text), expected);
}

void TestCsvCodec::lenient_reading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Rows>("rows");

    QTest::newRow("empty text") << "" << Rows{};
    QTest::newRow("empty line is a row without fields")
            << "a\r\n\r\nb\r\n" << Rows{{"a"}, {}, {"b"}};
    // Read as LF, CR LF, CR: three ends, so three empty rows.
    QTest::newRow("only line ends") << "\n\r\n\r" << Rows{{}, {}, {}};
    QTest::newRow("LF then CR are two line ends") << "a\n\rb" << Rows{{"a"}, {}, {"b"}};
    QTest::newRow("trailing separator") << "a;\r\n" << Rows{{"a", ""}};
    QTest::newRow("quoted empty field") << "\"\";x" << Rows{{"", "x"}};
    // A quote opens a quoted field only as its first character; here it is text, so the semicolon
    // after it still separates.
    QTest::newRow("quote inside unquoted field") << "ab\"c;d\"\r\n" << Rows{{"ab\"c", "d\""}};
    QTest::newRow("blank before quote") << " \"a;b\"" << Rows{{" \"a", "b\""}};
    QTest::newRow("text after closing quote") << "\"ab\"cd;e" << Rows{{"abcd", "e"}};
    QTest::newRow("quotes after closing quote are plain") << "\"a\"b\"c\"\n" << Rows{{"ab\"c\""}};
    // After the opening quote, two quotes give one, then a, then four give two, then b and the
    // closing quote.
    QTest::newRow("doubled quotes") << "\"\"\"a\"\"\"\"b\"" << Rows{{"\"a\"\"b"}};
    QTest::newRow("open quote at end of text")
            << "1;\"bc\r\nde" << Rows{{"1", "bc\r\nde"}};
    QTest::newRow("open quote, nothing after") << "1;\"" << Rows{{"1", ""}};
    // The last two quotes are one doubled quote, so the field is still open when the text ends and
    // keeps what it has.
    QTest::newRow("open after doubled quote") << "\"ab\"\"" << Rows{{"ab\""}};
    // (QStringLiteral: a text made from UTF-8 bytes drops a mark at its start.)
    QTest::newRow("byte-order mark: the encoding mark") << QStringLiteral("\ufeffUUID;x") << Rows{{"UUID", "x"}};
    QTest::newRow("only the byte-order mark") << QStringLiteral("\ufeff") << Rows{};
    QTest::newRow("a second mark is text")
            << QStringLiteral("\ufeff\ufeffUUID;x") << Rows{{QStringLiteral("\ufeffUUID"), "x"}};
    QTest::newRow("a mark after a line end is text")
            << QStringLiteral("a\n\ufeffb") << Rows{{"a"}, {QStringLiteral("\ufeffb")}};
}

void TestCsvCodec::lenient_reading()
{
    QFETCH(QString, text);
    QFETCH(Rows, rows);

    QCOMPARE(csv::parse(text), rows);
}

// The fields of a parse share their memory; each must still behave as a
// string of its own.
void TestCsvCodec::parsed_fields_stand_alone()
{
    Rows rows = csv::parse(u"ab;\"c\"\"d\"\r\n;ef\r\n");
    for (const csv::Row &row : std::as_const(rows))
        for (const QString &field : row)
            QCOMPARE(field.utf16()[field.size()], u'\0');

    // Growing a field at its end or front must leave its neighbours in the shared memory as they
    // were.
    rows[0][0].append("XYZ");
    rows[1][0].prepend("-");
    QCOMPARE(rows, (Rows{{"abXYZ", "c\"d"}, {"-", "ef"}}));

    QString last = rows[1][1];
    rows.clear();  // the last one left on its memory may grow in place
    last.append(u'!');
    QCOMPARE(last, "ef!");
    // Far more than the short parsed text needs, so growing has to move the string to new memory
    // with its old content intact.
    last.append(QString(40000, u'x'));
    QCOMPARE(last, "ef!" + QString(40000, u'x'));
}

// Runs without an application object, so a test added here cannot count on an event loop.
QTEST_APPLESS_MAIN(TestCsvCodec)
#include "test_csv_codec.moc"
