#pragma once

#include "app/looks/StyleManager.h"
#include "app/window/UMain.h"
#include "tests/support/RecordingDialogs.h"

#include <QApplication>
#include <QString>

namespace WindowUnderTestDetail {
// Qt's arguments, made before the application that keeps a reference to them.
struct TArguments {
    explicit TArguments(char *program);
    int argc = 1;
    char *argv[2] = {nullptr, nullptr};
};
} // namespace WindowUnderTestDetail

// The application of a program that drives the window: the offscreen platform unless another is
// asked for, no arguments of its own for Qt, the program's name and the layout's fonts.
class TWindowApplication : private WindowUnderTestDetail::TArguments, public QApplication {
public:
    explicit TWindowApplication(char *program);
};

// The real main window, shown in the start skin against a service, its boxes recorded: the
// window the benchmarks drive.
struct TWindowUnderTest {
    // `serviceBase` serves the icons as well; `iconFolder` is the icon cache.
    TWindowUnderTest(const QString &serviceBase, const QString &iconFolder);

    TServiceSettings settings; // a fake key, the service's address for both
    TRecordingDialogs dialogs;
    TStyleManager styles;
    TForm1 form;
};
