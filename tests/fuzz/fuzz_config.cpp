// config.ini's reader and writer on arbitrary text (strict UTF-8, as the
// file is read). Properties:
// - parsing gives a file or throws ConfigError, nothing else;
// - the written file parses again, without error, to the same sections,
//   keys and values in the same order;
// - that file written again is the same text, byte for byte;
// - every key read is in lower case and found by value() with its value;
// - parse_bool of every value gives a truth value or throws ConfigError.

#include "fuzz_support.h"

#include "core/config_file.h"
#include "core/utf8.h"

namespace {

QString show(const IniFile &ini)
{
    QString out;
    for (const IniFile::Section &s : ini.sections()) {
        out += QStringLiteral("section ") + fuzz::show({{s.name}});
        for (const IniFile::Entry &e : s.entries)
            out += QStringLiteral("  ") + fuzz::show({{e.key, e.value}});
    }
    return out;
}

bool same(const IniFile &a, const IniFile &b)
{
    if (a.sections().size() != b.sections().size())
        return false;
    for (qsizetype i = 0; i < a.sections().size(); ++i) {
        const IniFile::Section &x = a.sections()[i];
        const IniFile::Section &y = b.sections()[i];
        if (x.name != y.name || x.entries.size() != y.entries.size())
            return false;
        for (qsizetype k = 0; k < x.entries.size(); ++k) {
            if (x.entries[k].key != y.entries[k].key || x.entries[k].value != y.entries[k].value)
                return false;
        }
    }
    return true;
}

void check(const QString &text)
{
    IniFile ini;
    try {
        ini = IniFile::parse(text);
    } catch (const ConfigError &) {
        return;  // not configuration: documented
    }

    for (const IniFile::Section &s : ini.sections()) {
        fuzz::expect(ini.has_section(s.name), "has_section finds a section read");
        for (const IniFile::Entry &e : s.entries) {
            fuzz::expect(e.key == e.key.toLower(), "keys are read in lower case", e.key);
            fuzz::expect(ini.value(s.name, e.key) == e.value, "value() finds a key read with its value");
            fuzz::expect(ini.required(s.name, e.key) == e.value, "required() finds a key read");
            try {
                parse_bool(e.value);
            } catch (const ConfigError &) {
            }
        }
    }

    const QString written = ini.serialize();
    IniFile again;
    try {
        again = IniFile::parse(written);
    } catch (const ConfigError &e) {
        fuzz::fail("a written file parses again",
                   e.text() + QStringLiteral("\nread:\n") + show(ini) + QStringLiteral("written:\n")
                           + fuzz::show({{written}}));
    }
    fuzz::expect(same(ini, again), "a written file reads back to the same sections, keys and values",
                 QStringLiteral("read:\n") + show(ini) + QStringLiteral("read back:\n") + show(again));
    fuzz::expect(again.serialize() == written, "a written file is written again byte for byte");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<QString> text = decode_utf8(fuzz::bytes(data, size));
    if (!text)
        return 0;
    try {
        check(*text);
    } catch (const std::exception &e) {
        fuzz::unexpected("config.ini reader or writer", e);
    }
    return 0;
}
