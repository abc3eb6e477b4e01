#include "MutableDialogs.h"

TMutableDialogs::TMutableDialogs(IDialogs &boxes, std::function<bool()> muted)
    : FBoxes(boxes), FMuted(std::move(muted))
{
}

void TMutableDialogs::ShowError(const QString &text)
{
    if (!FMuted())
        FBoxes.ShowError(text);
}

void TMutableDialogs::ShowWarning(const QString &text)
{
    if (!FMuted())
        FBoxes.ShowWarning(text);
}

void TMutableDialogs::ShowStyleError(const QString &text)
{
    if (!FMuted())
        FBoxes.ShowStyleError(text);
}

void TMutableDialogs::ShowFailure(const QString &title, const QString &text)
{
    if (!FMuted())
        FBoxes.ShowFailure(title, text);
}

void TMutableDialogs::ShowApplicationError(const QString &text)
{
    if (!FMuted())
        FBoxes.ShowApplicationError(text);
}
