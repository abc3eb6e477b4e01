#include "app/window/ViewsUndo.h"

#include "app/window/AnswerMemo.h"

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

TViewsUndo::TViews TViewsUndo::Undo(TAnswerState &answer)
{
    FUndone = true;
    answer = std::move(FViews.answer);
    FMemo.PutBack();
    return std::move(FViews);
}
