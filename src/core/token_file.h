#pragma once
// token.txt: the bearer token of the last sign-in, bare text without a line
// end, readable by its owner only. The token is never logged or printed.

#include <QString>
#include <optional>

namespace token_file {

inline const QString kFileName = QStringLiteral("token.txt");

// Empties the file (owner-only) and writes `token`; with none the file is left
// empty. Throws FileError.
void write(const std::optional<QString> &token);

// The token with white space removed at both ends; none when there is no
// file. Throws FileError when it cannot be read.
std::optional<QString> read();

}  // namespace token_file
