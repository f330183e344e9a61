/*
 * Gathers the record module's settings from config.ini into one RecordConfig, writing the defaults
 * first if needed and passing on whatever error the reading raises, so a caller gets either a
 * complete result or an exception.
 */
#include "record/record_config.h"

#include "core/config_file.h"

namespace record_config {

RecordConfig read_config()
{
    app_config::write_defaults_if_missing();
    const IniFile config = app_config::read();

    RecordConfig result;
    result.url = config.required(QStringLiteral("API"), QStringLiteral("url"));
    result.proxies = app_config::proxies(config);
    result.path_database = config.required(QStringLiteral("DATABASE"), QStringLiteral("path_database"));
    result.path_qrcodes = config.required(QStringLiteral("DATABASE"), QStringLiteral("path_qrcodes"));

    const QString user = QStringLiteral("USER");
    // The section is checked by itself because the lookups below turn a missing key into an empty
    // string, and a missing section would otherwise look like three empty values.
    if (!config.has_section(user))
        throw ConfigError(QStringLiteral("Abschnitt [USER] fehlt in config.ini"));
    result.firstname = config.value(user, QStringLiteral("firstname")).value_or(QString());
    result.lastname = config.value(user, QStringLiteral("lastname")).value_or(QString());
    result.telephone = config.value(user, QStringLiteral("telephone")).value_or(QString());
    return result;
}

}  // namespace record_config
