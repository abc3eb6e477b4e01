#pragma once

#include <QApplication>
#include <QString>
#include <functional>

class IDialogs;

// The title of the standard failure box: the application's name up to its first ".".
QString ProgramTitle();
// The failure's message with a full stop added, unless it is empty or already ends in "." or a
// character of lower code.
QString FailureBoxText(const QString &message);

// Runs `handler`; a failure that escapes it is shown once in the standard failure box and goes
// no further. Returns false when it caught one.
bool RunReportingFailures(IDialogs &dialogs, const std::function<void()> &handler);

// The application with a last net: a failure that escapes the delivery of any event is shown in
// the standard failure box instead of ending the program.
class TBrisoraApplication : public QApplication {
public:
    TBrisoraApplication(int &argc, char **argv, IDialogs &dialogs);
    bool notify(QObject *receiver, QEvent *event) override;

private:
    IDialogs &FDialogs;
};
