/*
 * Puts one test, Showing, before each call passed on to FBoxes. A muted call is dropped without a
 * sign to the caller.
 */
#include "MutableDialogs.h"

TMutableDialogs::TMutableDialogs(IDialogs &boxes, std::function<bool()> muted, std::function<void()> beforeBox)
    : FBoxes(boxes), FMuted(std::move(muted)), FBeforeBox(std::move(beforeBox))
{
}

bool TMutableDialogs::Showing()
{
    // Asked first, so that a muted box does not run FBeforeBox either. FMuted is called unchecked
    // and has to hold a function; FBeforeBox may be empty.
    if (FMuted())
        return false;
    if (FBeforeBox)
        FBeforeBox();
    return true;
}

void TMutableDialogs::ShowError(const QString &text)
{
    if (Showing())
        FBoxes.ShowError(text);
}

void TMutableDialogs::ShowWarning(const QString &text)
{
    if (Showing())
        FBoxes.ShowWarning(text);
}

void TMutableDialogs::ShowStyleError(const QString &text)
{
    if (Showing())
        FBoxes.ShowStyleError(text);
}

void TMutableDialogs::ShowFailure(const QString &title, const QString &text)
{
    if (Showing())
        FBoxes.ShowFailure(title, text);
}

void TMutableDialogs::ShowApplicationError(const QString &text)
{
    if (Showing())
        FBoxes.ShowApplicationError(text);
}
