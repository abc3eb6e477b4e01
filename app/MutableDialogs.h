#pragma once

#include "Dialogs.h"

#include <functional>

// Boxes that go to another IDialogs, except while `muted` says no box is to be shown (a command
// of a closed window unwinding). `beforeBox` runs before each box that is shown: the window
// behind it is brought up to date first.
class TMutableDialogs final : public IDialogs {
public:
    TMutableDialogs(IDialogs &boxes, std::function<bool()> muted, std::function<void()> beforeBox = {});

    void ShowError(const QString &text) override;
    void ShowWarning(const QString &text) override;
    void ShowStyleError(const QString &text) override;
    void ShowFailure(const QString &title, const QString &text) override;
    void ShowApplicationError(const QString &text) override;

private:
    IDialogs &FBoxes;
    std::function<bool()> FMuted;
    std::function<void()> FBeforeBox;

    bool Showing();
};
