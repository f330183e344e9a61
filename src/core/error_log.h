#pragma once
// The error log, log.txt: records of level ERROR and above, appended, one line
// "YYYY-MM-DD HH:MM:SS - ERROR - message" each, in the platform's text
// encoding and line end. Messages below ERROR go nowhere.

#include <QString>
#include <exception>

namespace error_log {

inline const QString kFileName = QStringLiteral("log.txt");

// Creates the log file empty when it is missing; an existing one is kept.
// Returns false when it cannot be created.
bool create_if_missing(const QString &path = kFileName);

// Points the log at `path`. Only the first set-up in the process takes
// effect; later ones change nothing.
void setup(const QString &path = kFileName);

// Appends one ERROR record. Before any set-up the record goes nowhere.
void error(const QString &message);

// `message` with "%s" replaced by the error text, as one ERROR record.
void error(const QString &message, const QString &error_text);
void error(const QString &message, const std::exception &failure);

// Below ERROR: not written to the log.
void warning(const QString &message);
void info(const QString &message);

}  // namespace error_log
