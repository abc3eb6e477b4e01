#pragma once

#include "tests/support/VirtualDisplay.h"

#include <QProcess>
#include <QString>

// The X server of a test's own made this program's display (DISPLAY, the xcb platform), with a
// window manager (openbox) on it where the test needs one. What fails to start is written to
// standard error under the test's name; the manager stops with the object, then the server.
class TTestXSession {
public:
    // (Without: "None" is a macro of Xlib, which some tests include.)
    enum class TManager {
        Without,
        Openbox
    };

    TTestXSession(const char *testName, const QString &screen, TManager manager);
    ~TTestXSession();
    TTestXSession(const TTestXSession &) = delete;
    TTestXSession &operator=(const TTestXSession &) = delete;

    // Whether the server, and the manager where asked, run.
    bool Runs() const { return FRuns; }
    // ":<number>".
    QString DisplayName() const { return FDisplay.Name(); }

private:
    bool StartManager(const char *testName);

    TVirtualDisplay FDisplay;
    QProcess FManager;
    bool FRuns = false;
};
