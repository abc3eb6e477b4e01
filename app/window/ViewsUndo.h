#pragma once

#include "app/views/AnswerState.h"
#include "app/views/CityListView.h"
#include "app/views/HoursView.h"
#include "app/views/PanelView.h"

class TAnswerMemo;

// The views a command starts with, kept so that the window can show them again when the command
// is given up (Esc during one of its transfers, a dialog's "Cancelar", the window closing). The
// copies share their data with what the window shows: keeping costs next to nothing until the
// command replaces a view. The memo keeps its own document aside, typing included.
class TViewsUndo {
public:
    struct TViews {
        int page = 0;
        int cityRow = -1; // the city the user picked, if any
        TPanelView panel;
        THoursView hours;
        TCityListView cities;
        TAnswerState answer;
    };

    TViewsUndo(TViews views, TAnswerMemo &memo);
    // A command that ends as usual lets go of what was kept.
    ~TViewsUndo();
    TViewsUndo(const TViewsUndo &) = delete;
    TViewsUndo &operator=(const TViewsUndo &) = delete;

    // The kept answer lets go of its parse, so that it need not stand beside the next one; Undo
    // parses the kept text again.
    void LetGoOfDocument();

    // The views kept, handed over once. `answer` gets its kept value back first, and then the memo
    // shows again what it showed: a text still to be made is made of that answer.
    TViews Undo(TAnswerState &answer);

private:
    TViews FViews;
    TAnswerMemo &FMemo;
    bool FUndone = false;
    bool FDocumentLetGo = false;
};
