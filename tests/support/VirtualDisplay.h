#pragma once

#include <QProcess>
#include <QString>

// An X server of its own (Xvfb) for a test that runs the real program: it picks a free display
// number itself and reports it (-displayfd), so that two runs on one machine never take the same
// display. It stops with the object.
class TVirtualDisplay {
public:
    explicit TVirtualDisplay(const QString &screen = QStringLiteral("1024x768x24"));
    ~TVirtualDisplay();
    TVirtualDisplay(const TVirtualDisplay &) = delete;
    TVirtualDisplay &operator=(const TVirtualDisplay &) = delete;

    // ":<number>", or empty when the server did not start (Failure() says why).
    QString Name() const { return FName; }
    QString Failure() const { return FFailure; }

private:
    QProcess FServer;
    QString FName;
    QString FFailure;
};
