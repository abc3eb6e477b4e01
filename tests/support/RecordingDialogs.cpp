#include "RecordingDialogs.h"

#include <cerrno>

QStringList TRecordingDialogs::Shown() const
{
    QStringList shown;
    for (const TBox &box : boxes)
        shown.append(box.kind + u'|' + box.title + u'|' + box.text);
    return shown;
}

void TRecordingDialogs::ShowError(const QString &text)
{
    boxes.append({QStringLiteral("error"), QStringLiteral("Error"), text});
}

void TRecordingDialogs::ShowWarning(const QString &text)
{
    boxes.append({QStringLiteral("warning"), QStringLiteral("Warning"), text});
}

void TRecordingDialogs::ShowStyleError(const QString &text)
{
    boxes.append({QStringLiteral("style"), QStringLiteral("Error"), text});
}

void TRecordingDialogs::ShowFailure(const QString &title, const QString &text)
{
    boxes.append({QStringLiteral("failure"), title, text});
}

void TRecordingDialogs::ShowApplicationError(const QString &text)
{
    boxes.append({QStringLiteral("application"), QStringLiteral("Application Error"), text});
}

QString ErrorBox(const QString &text)
{
    return QStringLiteral("error|Error|Error:") + text;
}

QString FailureBox(const QString &text)
{
    return QStringLiteral("failure|Brisora|") + text;
}

QString MissingIconBox(const QString &cachePath)
{
    return FailureBox(QStringLiteral("Cannot open file \"%1\". %2.").arg(cachePath, qt_error_string(ENOENT)));
}
