#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The service key as the user gives it, and its place in the configuration file.

// The key in a typed text: the blanks around it trimmed, 32 hexadecimal characters of either
// case, kept in lower case as the service issues keys; nothing when the text is no such key.
std::optional<QString> ServiceKeyFromText(const QString &typed);

// A configuration file's text with `key` as its ServiceKey: every ServiceKey entry of the general
// part (the lines before the first section, and [General] sections) replaced by one line
// "ServiceKey=<key>", or that line added after the last entry before the first section (at the
// start when there is none). Every other byte stays as it was. Nothing when the text is not one
// that the program understands (see ConfigFileProblem); `why` then says what is wrong with it.
std::optional<QByteArray> TextWithServiceKey(const QByteArray &text, const QString &key, QString *why = nullptr);

// Why the configuration file at `path` cannot take a key, as a sentence for the user; empty when
// it can (also when it does not exist yet). Looks at what is there: a folder or another kind of
// file in its place, a file that cannot be read, one whose owner may not write it (by its mode,
// whoever runs the program), or one that is no text of settings.
QString ConfigFileProblem(const QString &path);

// Writes `key` into the configuration file at `path` (a link: into the file it leads to), as
// TextWithServiceKey edits it, or into a new file holding only that line. The file is written
// whole or not at all: a temporary file of mode 0600 in the same folder, flushed to the disk and
// renamed over it; missing folders are made with mode 0700. The temporary files a killed save left
// there are removed first (RemoveStaleTemporaryFiles). Saves into one folder take turns by a lock
// on it (waiting at most 5 s for the others). When another program changed the file
// between its reading and the rename (its device, inode, size or modification time), the edit is
// made again on the new text, up to four times in all; then nothing is written. Returns an empty
// text, or why nothing was written, as a sentence for the user that never holds the key.
QString WriteServiceKey(const QString &path, const QString &key);
