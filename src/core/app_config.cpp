/*
 * Gives the program config.ini from the working folder as an IniFile and writes it back whole.
 * Nothing is kept between calls, so each read parses the file again. Errors pass through to the
 * caller as exceptions, except in read_service_values(), which catches them, logs one line and
 * hands back none values.
 */
#include "core/app_config.h"

#include "core/error_log.h"
#include "core/text_file.h"

#include <QFileInfo>

namespace app_config {

IniFile defaults()
{
    IniFile ini;
    // set() appends what it does not find, so the order of these calls is the order in the written
    // file.
    ini.set(QStringLiteral("API"), QStringLiteral("url"), kDefaultApiUrl);
    ini.set(QStringLiteral("PROXY"), QStringLiteral("http"), QString());
    ini.set(QStringLiteral("PROXY"), QStringLiteral("https"), QString());
    ini.set(QStringLiteral("DATABASE"), QStringLiteral("path_database"), QStringLiteral("G:/datenbank.csv"));
    ini.set(QStringLiteral("DATABASE"), QStringLiteral("path_qrcodes"), QStringLiteral("G:/qrcodes.csv"));
    ini.set(QStringLiteral("WINDOW"), QStringLiteral("width"), QStringLiteral("1920"));
    ini.set(QStringLiteral("WINDOW"), QStringLiteral("height"), QStringLiteral("1080"));
    ini.set(QStringLiteral("WINDOW"), QStringLiteral("size_set"), QStringLiteral("True"));
    ini.set(QStringLiteral("USER"), QStringLiteral("remember"), QStringLiteral("False"));
    ini.set(QStringLiteral("USER"), QStringLiteral("username"), QString());
    ini.set(QStringLiteral("USER"), QStringLiteral("firstname"), QString());
    ini.set(QStringLiteral("USER"), QStringLiteral("lastname"), QString());
    ini.set(QStringLiteral("USER"), QStringLiteral("telephone"), QString());
    return ini;
}

void write_defaults_if_missing()
{
    if (!QFileInfo::exists(kFileName))
        write(defaults());
}

IniFile read()
{
    // Without a file the result has no sections; required() then throws for the section, while
    // value() just gives none.
    const auto text = text_file::read_platform(kFileName);
    return text ? IniFile::parse(*text) : IniFile();
}

void write(const IniFile &config)
{
    text_file::write_platform(kFileName, config.serialize());
}

ProxyMap proxies(const IniFile &config)
{
    // An empty entry passes required(), which throws only when the section or key is absent.
    return ProxyMap{config.required(QStringLiteral("PROXY"), QStringLiteral("http")),
                    config.required(QStringLiteral("PROXY"), QStringLiteral("https"))};
}

ServiceValues read_service_values()
{
    try {
        const IniFile config = read();
        ServiceValues out;
        out.url = config.required(QStringLiteral("API"), QStringLiteral("url"));
        out.proxies = proxies(config);
        out.path_database = config.required(QStringLiteral("DATABASE"), QStringLiteral("path_database"));
        out.path_qrcodes = config.required(QStringLiteral("DATABASE"), QStringLiteral("path_qrcodes"));
        return out;
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Lesen der Konfigurationsdatei: %s"), e);
        // Values already read are dropped: with API/url present but path_qrcodes missing, all four
        // are none.
        return ServiceValues{};
    }
}

}  // namespace app_config
