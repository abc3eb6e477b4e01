#pragma once

// Whole files read and written by the tests, to set up a folder or to see what the program left.

#include <QByteArray>
#include <QString>

// What the file at `path` holds; "<unreadable>" when it cannot be read (none there, a folder, no
// permission), so that a comparison with the expected bytes tells which it was.
QByteArray ReadBytes(const QString &path);

// Makes the file at `path` hold `bytes` and nothing else; false when it cannot be written whole.
[[nodiscard]] bool WriteBytes(const QString &path, const QByteArray &bytes);
