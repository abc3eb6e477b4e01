/*
 * Puts the same steps around each box: Showing asks FMuted and runs FBeforeBox, the call goes to
 * FBoxes, and Shown runs FAfterBox and may ask FMuted again, as the answer can change while the
 * box is up.
 */
#include "app/dialogs/MutableDialogs.h"

#include "app/commands/CommandGivenUp.h"

TMutableDialogs::TMutableDialogs(IDialogs &boxes, std::function<bool()> muted, std::function<void()> beforeBox,
                                 std::function<void()> afterBox)
    : FBoxes(boxes), FMuted(std::move(muted)), FBeforeBox(std::move(beforeBox)), FAfterBox(std::move(afterBox))
{
}

bool TMutableDialogs::Showing()
{
    // FMuted is called unchecked, so it must hold a function; the other two callbacks may be
    // empty.
    if (FMuted())
        return false;
    if (FBeforeBox)
        FBeforeBox();
    return true;
}

void TMutableDialogs::Shown(bool inCommand)
{
    if (FAfterBox)
        FAfterBox();
    if (inCommand && FMuted())
        throw ECommandGivenUp();
}

void TMutableDialogs::ShowError(const QString &text)
{
    if (!Showing())
        return;
    FBoxes.ShowError(text);
    Shown(true);
}

void TMutableDialogs::ShowWarning(const QString &text)
{
    if (!Showing())
        return;
    FBoxes.ShowWarning(text);
    Shown(true);
}

void TMutableDialogs::ShowStyleError(const QString &text)
{
    if (!Showing())
        return;
    FBoxes.ShowStyleError(text);
    // With false, a mute that began during the box does not throw here.
    Shown(false);
}

void TMutableDialogs::ShowFailure(const QString &title, const QString &text)
{
    if (!Showing())
        return;
    FBoxes.ShowFailure(title, text);
    Shown(false);
}

void TMutableDialogs::ShowApplicationError(const QString &text)
{
    if (!Showing())
        return;
    FBoxes.ShowApplicationError(text);
    Shown(false);
}

std::optional<QString> TMutableDialogs::AskServiceKey(const TServiceKeyQuestion &question)
{
    if (!Showing())
        return std::nullopt;
    std::optional<QString> key = FBoxes.AskServiceKey(question);
    // If this throws, the key just entered never reaches the caller.
    Shown(true);
    return key;
}
