#pragma once

#include "AnswerMemo.h"
#include "UMain.h"

#include <QPlainTextEdit>
#include <QString>

// What the window's memo shows when it is looked at. The memo makes its text then rather than
// with each answer, so a test reads it through here, never with mmData->toPlainText() alone.
inline QString MemoText(const TForm1 &form)
{
    const auto *memo = form.findChild<QPlainTextEdit *>(QStringLiteral("mmData"));
    TAnswerMemo *text = memo ? memo->findChild<TAnswerMemo *>() : nullptr;
    if (!text)
        qFatal("MemoText: the window has no answer memo");
    return text->Text();
}
