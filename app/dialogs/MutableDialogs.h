#pragma once

#include "app/dialogs/Dialogs.h"

#include <functional>

// Boxes that go to another IDialogs, except while `muted` says no box is to be shown (a command
// of a closed window unwinding). `beforeBox` runs before each box that is shown: the window
// behind it is brought up to date first. `afterBox` runs after it; should no box be shown any
// more then (the window was closed while the box was up), a box shown in the middle of a command
// (an error, a warning) ends the command with ECommandGivenUp.
class TMutableDialogs final : public IDialogs {
public:
    TMutableDialogs(IDialogs &boxes, std::function<bool()> muted, std::function<void()> beforeBox = {},
                    std::function<void()> afterBox = {});

    void ShowError(const QString &text) override;
    void ShowWarning(const QString &text) override;
    void ShowStyleError(const QString &text) override;
    void ShowFailure(const QString &title, const QString &text) override;
    void ShowApplicationError(const QString &text) override;
    // Nothing, as if the user gave up, while muted.
    std::optional<QString> AskServiceKey(const TServiceKeyQuestion &question) override;

private:
    IDialogs &FBoxes;
    std::function<bool()> FMuted;
    std::function<void()> FBeforeBox;
    std::function<void()> FAfterBox;

    bool Showing();
    void Shown(bool inCommand);
};
