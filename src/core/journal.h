#pragma once
// The journal of a whole-file rewrite: while a data file is emptied and
// written anew, its former content waits in "<file>.journal" beside it. A
// rewrite that is cut off (a crash, a kill, a power cut) leaves the journal
// behind, and whoever next holds the file's exclusive lock puts the content
// back. The file's own lock guards its journal too.
//
// The journal is one header line, "dashboard-journal 1 <length> <checksum>",
// and the content. Only a journal of exactly that length and checksum counts:
// one cut off while it was written stood beside a file not yet touched.

#include "core/text_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace journal {

QString path_for(const QString &file);

// Writes `content` as the journal of `file` and flushes it, and its entry in
// the folder, to the disk. Throws FileError; the file is then untouched.
void write(const QString &file, QByteArrayView content);

// The content kept in the journal of `file`; none when there is no journal
// or it is incomplete. Throws FileError when it cannot be read.
std::optional<QByteArray> read(const QString &file);

bool exists(const QString &file);

// Removes the journal of `file`, if any, with its entry in the folder; one
// that may not be removed is emptied, so that it no longer counts. Throws
// FileError when it stays whole: the text names the journal's full path and
// asks for it to be removed by whoever manages the shared drive.
void remove(const QString &file);

}  // namespace journal
