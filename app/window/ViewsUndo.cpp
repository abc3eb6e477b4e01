/*
 * Brackets a command: construction makes the memo keep its state, then either Undo restores answer
 * and memo or the destructor makes the memo forget.
 */
#include "app/window/ViewsUndo.h"

#include "app/window/AnswerMemo.h"
#include "weather/Json.h"

#include <utility>

TViewsUndo::TViewsUndo(TViews views, TAnswerMemo &memo) : FViews(std::move(views)), FMemo(memo)
{
    FMemo.Keep();
}

TViewsUndo::~TViewsUndo()
{
    if (!FUndone)
        FMemo.Forget();
}

void TViewsUndo::LetGoOfDocument()
{
    // Stays true on a second call, when the document is already gone.
    FDocumentLetGo = FDocumentLetGo || FViews.answer.objResp;
    FViews.answer.objResp.reset();
}

TViewsUndo::TViews TViewsUndo::Undo(TAnswerState &answer)
{
    FUndone = true;
    if (FDocumentLetGo)
        FViews.answer.objResp = TJsonDocument::Parse(QString::fromUtf8(FViews.answer.FResponse));
    answer = std::move(FViews.answer);
    FMemo.PutBack();
    return std::move(FViews);
}
