#pragma once

// What the benchmarks that time a window until it is painted share: their own X server, the
// application on it, and the clock that stops once the window has painted all it changed.

#include "bench/support/BenchStatistics.h"
#include "tests/support/Fixtures.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/WeatherIcons.h"
#include "tests/support/WindowUnderTest.h"

#include <QApplication>
#include <QEvent>
#include <QObject>

#include <cstdio>
#include <memory>
#include <string>

// A recorded answer of tests/fixtures.
inline std::string Fixture(const char *name)
{
    return ReadFixture(QLatin1String(name)).toStdString();
}

// The PNG the loopback server gives for every icon.
inline std::string IconPng()
{
    return WeatherIcons::Png(WeatherIcons::Square()).toStdString();
}

// The window's application on a private X server (Xvfb), or on the server of DISPLAY when
// `ownServer` is false (a child of a benchmark that shows its windows on the parent's server).
// Nothing but the command repaints the windows: no blinking text cursor.
class TPaintedApplication {
public:
    TPaintedApplication(char *program, bool ownServer = true)
    {
        if (ownServer) {
            FDisplay = std::make_unique<TVirtualDisplay>(QStringLiteral("1920x1080x24"));
            if (FDisplay->Name().isEmpty()) {
                std::fprintf(stderr, "%s: %s\n", program, qPrintable(FDisplay->Failure()));
                std::exit(1);
            }
            qputenv("DISPLAY", FDisplay->Name().toLocal8Bit());
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
        FApplication = std::make_unique<TWindowApplication>(program);
        QApplication::setCursorFlashTime(0);
        FApplication->installEventFilter(&FPaints);
    }

    QString DisplayName() const { return qEnvironmentVariable("DISPLAY"); }

    // Runs the event loop until two rounds in a row deliver no paint event to any widget, then
    // makes the X server take what was drawn; the time since `start`.
    double UntilPainted(TBenchClock::time_point start)
    {
        for (int quiet = 0; quiet < 2;) {
            FPaints.paints = 0;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            quiet = FPaints.paints ? 0 : quiet + 1;
        }
        QGuiApplication::sync();
        return MillisecondsSince(start);
    }

private:
    // Counts the paint events the application delivers.
    class TPaintCounter : public QObject {
    public:
        int paints = 0;

    protected:
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    };

    std::unique_ptr<TVirtualDisplay> FDisplay;
    std::unique_ptr<TWindowApplication> FApplication;
    TPaintCounter FPaints;
};
