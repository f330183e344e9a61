/*
 * Turns configuration text into sections and entries held in file order, and back into text.
 * parse() walks the lines once, remembering the current section and the key line that a deeper
 * indented line may continue. Lookups and changes go through find(), which compares section names
 * exactly, while keys are stored and looked up in lower case. Faults in the text or missing
 * required values come out as ConfigError.
 */
#include "core/config_file.h"

#include <QStringList>

ConfigError::ConfigError(const QString &message) : std::runtime_error(message.toStdString()) {}

namespace {

int indent_of(const QString &line)
{
    // Every white space character counts as one, a tab as much as a blank.
    int n = 0;
    while (n < line.size() && line.at(n).isSpace())
        ++n;
    return n;
}

QString error_at(int line_number, const QString &line, const QString &what)
{
    return QStringLiteral("config.ini, Zeile %1: %2: %3").arg(line_number).arg(what, line);
}

}  // namespace

IniFile IniFile::parse(const QString &text)
{
    IniFile ini;
    // Both pointers reach into lists that grow, so each is set anew right after the append that
    // could move its target.
    Section *section = nullptr;
    Entry *entry = nullptr;     // the key line that an indented line continues
    int entry_indent = 0;

    // CR LF must go first; replacing lone CRs before it would turn each CR LF into two line ends
    // and upset the line numbers in messages.
    const QStringList lines = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                  .replace(u'\r', u'\n')
                                  .split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString &raw = lines.at(i);
        const QString line = raw.trimmed();
        const int number = i + 1;
        // A blank line leaves `entry` set, so an indented line after it still continues the value.
        if (line.isEmpty())
            continue;
        // Tested before continuation, so an indented line starting with # or ; is dropped even in
        // the middle of a value. Behind a value, these characters belong to it.
        if (line.startsWith(u'#') || line.startsWith(u';'))
            continue;

        const int indent = indent_of(raw);
        // Only a deeper indent than the key's continues it: "url = a" followed by "  b" gives
        // "a\nb". This comes before the header and key tests, so an indented "[X]" or "x = y"
        // there is value text too.
        if (entry && indent > entry_indent) {
            entry->value += u'\n' + line;
            continue;
        }
        // From here on the line stands alone. After a header there is no key to continue, so an
        // indented first key is still read as a key.
        entry = nullptr;

        // "[]" is too short for a header and falls through to the key rules, where it fails for
        // want of a separator or section.
        if (line.startsWith(u'[') && line.endsWith(u']') && line.size() > 2) {
            const QString name = line.mid(1, line.size() - 2);
            if (ini.find(name))
                throw ConfigError(error_at(number, raw, QStringLiteral("Abschnitt doppelt")));
            ini.m_sections.append(Section{name, {}});
            section = &ini.m_sections.last();
            continue;
        }

        if (!section)
            throw ConfigError(error_at(number, raw, QStringLiteral("Zeile außerhalb eines Abschnitts")));

        qsizetype sep = -1;
        for (qsizetype k = 0; k < line.size(); ++k) {
            if (line.at(k) == u'=' || line.at(k) == u':') {
                sep = k;
                break;
            }
        }
        // A line that starts with the separator has no key and is refused like one without a
        // separator.
        const QString key = sep > 0 ? line.left(sep).trimmed().toLower() : QString();
        if (key.isEmpty())
            throw ConfigError(error_at(number, raw, QStringLiteral("unlesbare Zeile")));
        for (const Entry &e : section->entries) {
            if (e.key == key)
                throw ConfigError(error_at(number, raw, QStringLiteral("Schlüssel doppelt")));
        }
        section->entries.append(Entry{key, line.mid(sep + 1).trimmed()});
        entry = &section->entries.last();
        entry_indent = indent;
    }
    return ini;
}

QString IniFile::serialize() const
{
    QString out;
    for (const Section &s : m_sections) {
        out += u'[' + s.name + QLatin1String("]\n");
        // Keys are written without indent, so the one tab is deep enough for parse() to join the
        // lines again.
        for (const Entry &e : s.entries) {
            // A value of several lines continues on indented lines.
            out += e.key + QLatin1String(" = ") + QString(e.value).replace(u'\n', QLatin1String("\n\t"))
                   + u'\n';
        }
        out += u'\n';
    }
    return out;
}

// The pointer holds only until a section is added, as the list may then move.
IniFile::Section *IniFile::find(const QString &section)
{
    for (Section &s : m_sections) {
        if (s.name == section)
            return &s;
    }
    return nullptr;
}

const IniFile::Section *IniFile::find(const QString &section) const
{
    // The cast is sound because the other find() changes nothing, and the result goes out as const
    // again.
    return const_cast<IniFile *>(this)->find(section);
}

bool IniFile::has_section(const QString &section) const { return find(section) != nullptr; }

bool IniFile::has(const QString &section, const QString &key) const
{
    return value(section, key).has_value();
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const
{
    const Section *s = find(section);
    if (!s)
        return std::nullopt;
    const QString wanted = key.toLower();
    for (const Entry &e : s->entries) {
        if (e.key == wanted)
            return e.value;
    }
    return std::nullopt;
}

QString IniFile::required(const QString &section, const QString &key) const
{
    // value() gives none for a missing section and a missing key alike; asking for the section
    // first lets the message name the right one.
    if (!has_section(section))
        throw ConfigError(QStringLiteral("Abschnitt [%1] fehlt in config.ini").arg(section));
    const auto v = value(section, key);
    if (!v)
        throw ConfigError(QStringLiteral("Schlüssel %1 fehlt im Abschnitt [%2] von config.ini")
                              .arg(key.toLower(), section));
    return *v;
}

void IniFile::add_section(const QString &section)
{
    if (!find(section))
        m_sections.append(Section{section, {}});
}

void IniFile::set(const QString &section, const QString &key, const QString &value)
{
    // Makes sure that find() below cannot return null.
    add_section(section);
    Section *s = find(section);
    const QString wanted = key.toLower();
    for (Entry &e : s->entries) {
        if (e.key == wanted) {
            // A known key keeps its place in the file; only its value changes.
            e.value = value;
            return;
        }
    }
    s->entries.append(Entry{wanted, value});
}

bool parse_bool(const QString &text)
{
    const QString word = text.toLower();
    if (word == QLatin1String("1") || word == QLatin1String("yes") || word == QLatin1String("true")
        || word == QLatin1String("on"))
        return true;
    if (word == QLatin1String("0") || word == QLatin1String("no") || word == QLatin1String("false")
        || word == QLatin1String("off"))
        return false;
    // Empty text ends here too, as does a word with blanks around it, since nothing is trimmed.
    throw ConfigError(QStringLiteral("Kein Wahrheitswert: %1").arg(text));
}
