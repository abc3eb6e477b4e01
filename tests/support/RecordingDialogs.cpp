/*
 * Stands in for the application's dialogs in tests. The Show methods and AskServiceKey turn their
 * call into a TBox and pass it to Record, which stores it and then runs the onBox callback before
 * the caller continues. AskServiceKey then also answers from the scripted keyAnswers, and the free
 * functions build the strings that a test compares with Shown().
 */
#include "tests/support/RecordingDialogs.h"

#include <cerrno>

void TRecordingDialogs::Record(const TBox &box)
{
    boxes.append(box);
    // The box is already in the list here, so a callback that looks at boxes or Shown() finds it
    // as the last entry.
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

std::optional<QString> TRecordingDialogs::AskServiceKey(const TServiceKeyQuestion &question)
{
    const QString text = KeyDialogBox(question.reason, question.keyFromEnvironment);
    // Section 2 drops the kind and the title: "key|Clave del servicio|no key" leaves "no key".
    Record({QStringLiteral("key"), QStringLiteral("Clave del servicio"), text.section(u'|', 2)});
    std::optional<QString> answer = keyAnswers.isEmpty() ? std::nullopt : keyAnswers.takeFirst();
    if (!answer)
        return std::nullopt;
    // A question without a keep() accepts the key as it is; with one, a non-empty result is the
    // reason for refusal.
    if (const QString failure = question.keep ? question.keep(*answer) : QString(); !failure.isEmpty()) {
        keepFailures.append(failure);
        return std::nullopt;
    }
    return answer;
}

QString KeyDialogBox(TServiceKeyQuestion::TReason reason, bool keyFromEnvironment)
{
    return QStringLiteral("key|Clave del servicio|")
           + (reason == TServiceKeyQuestion::TReason::KeyRefused ? QStringLiteral("key refused") : QStringLiteral("no key"))
           + (keyFromEnvironment ? QStringLiteral(", from the environment") : QString());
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
