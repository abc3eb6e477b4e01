#pragma once

#include <QString>

// The temporary files the program makes beside a file it is about to replace: the new text of the
// configuration file, an icon being downloaded. Each is made under a name of its own, `prefix`
// and six letters or digits (mkstemp's "XXXXXX"), and held with an exclusive lock (flock) for as
// long as it is in use. The lock goes with the process, so one that nobody holds was left by a
// process that ended before it could rename or remove it.

// Makes and holds such a file in `folder`; the open descriptor (the file is the owner's only),
// or -1 with errno set. `path` receives its name.
int MakeHeldTemporaryFile(const QString &folder, const QString &prefix, QByteArray *path);

// Removes what such files a process left in `folder`: regular files (never links) named exactly
// `prefix` and six letters or digits, owned by this user, that no process holds. Whatever else is
// there stays, and a folder that cannot be read is passed over.
void RemoveStaleTemporaryFiles(const QString &folder, const QString &prefix);
