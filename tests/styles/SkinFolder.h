#pragma once

#include <QString>
#include <QTemporaryDir>

// Text of a complete, valid skin with the given display name.
QString ValidSkinText(const QString &name);

// A temporary folder of skin files for one test.
class TSkinFolder {
public:
    bool IsValid() const { return FDir.isValid(); }
    QString Path() const { return FDir.path(); }
    void Write(const QString &fileName, const QString &text);
    void WriteSkin(const QString &fileName, const QString &name) { Write(fileName, ValidSkinText(name)); }

private:
    QTemporaryDir FDir;
};
