/*
 * Turns each Show call into a TBox and hands it to Record(), which stores it and then tells the
 * listener. The free functions build the strings Shown() yields, so a test can compare the two
 * directly.
 */
#include "RecordingDialogs.h"

#include <cerrno>

void TRecordingDialogs::Record(const TBox &box)
{
    boxes.append(box);
    // onBox may be left unset; calling an empty std::function would throw.
    if (onBox)
        onBox(box);
}

QStringList TRecordingDialogs::Shown() const
{
    QStringList shown;
    for (const TBox &box : boxes)
        shown.append(box.kind + u'|' + box.title + u'|' + box.text);
    return shown;
}

void TRecordingDialogs::ShowError(const QString &text)
{
    Record({QStringLiteral("error"), QStringLiteral("Error"), text});
}

void TRecordingDialogs::ShowWarning(const QString &text)
{
    Record({QStringLiteral("warning"), QStringLiteral("Warning"), text});
}

void TRecordingDialogs::ShowStyleError(const QString &text)
{
    // The title is the one ShowError() uses; only the kind tells the two apart.
    Record({QStringLiteral("style"), QStringLiteral("Error"), text});
}

void TRecordingDialogs::ShowFailure(const QString &title, const QString &text)
{
    Record({QStringLiteral("failure"), title, text});
}

void TRecordingDialogs::ShowApplicationError(const QString &text)
{
    Record({QStringLiteral("application"), QStringLiteral("Application Error"), text});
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
    // Both values go in with one arg() call, so a "%2" inside the path is not replaced.
    return FailureBox(QStringLiteral("Cannot open file \"%1\". %2.").arg(cachePath, qt_error_string(ENOENT)));
}
