#pragma once
// config.ini's form: sections in brackets, "key = value" lines. Reading
// matches sections exactly and keys without regard to case; writing keeps the
// order read, puts added sections and keys last and writes keys in lower
// case. Comments are not kept. A percent sign is an ordinary character.

#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>

// The file cannot be read as configuration (a stray line, a line outside any
// section, a section or key given twice) or a value has the wrong form.
class ConfigError : public std::runtime_error {
public:
    explicit ConfigError(const QString &message);
    QString text() const { return QString::fromUtf8(what()); }
};

class IniFile {
public:
    struct Entry {
        QString key;    // lower case
        QString value;  // several lines joined by "\n"
    };
    struct Section {
        QString name;
        QList<Entry> entries;
    };

    // Throws ConfigError when the text is not valid configuration.
    static IniFile parse(const QString &text);
    // The file's text as written, with "\n" line ends.
    QString serialize() const;

    bool has_section(const QString &section) const;
    bool has(const QString &section, const QString &key) const;
    std::optional<QString> value(const QString &section, const QString &key) const;
    // Throws ConfigError naming the missing section or key.
    QString required(const QString &section, const QString &key) const;
    // Adds the section (last) when missing.
    void add_section(const QString &section);
    // Adds the section and the key (last) when missing.
    void set(const QString &section, const QString &key, const QString &value);

    const QList<Section> &sections() const { return m_sections; }
    bool empty() const { return m_sections.isEmpty(); }

private:
    Section *find(const QString &section);
    const Section *find(const QString &section) const;

    QList<Section> m_sections;
};

// The eight boolean words, case-insensitive: 1 yes true on / 0 no false off.
// Throws ConfigError for any other text.
bool parse_bool(const QString &text);
