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
// The standard failure box's text when memory ran out where nothing more particular can be said
// (what a command's answer costs says so itself).
QString OutOfMemoryText();

// Runs `handler`; a failure that escapes it is shown once in the standard failure box and goes
// no further. Returns false when it caught one.
bool RunReportingFailures(IDialogs &dialogs, const std::function<void()> &handler);

// Has the application made next run Qt's own event loop rather than GLib's, unless QT_NO_GLIB
// is already set (set empty, it keeps GLib's). GLib's loop is woken with a system call for each
// event posted to it: a forecast's new hour frames post about 300, one for each frame and label
// made and one for each shown. Qt's loop is woken once until it next runs.
void UseQtEventLoop();

// Has the C library's heap give blocks of 512 KiB and more back to the system as soon as they are
// freed. glibc otherwise raises its bound for such blocks to the largest one freed so far, and
// then keeps the later ones of that size in its heap, where what a large answer freed stays
// resident; the window gives the rest back when a command that handled one ends.
void UseReturningHeap();
// Has a write beyond the file-size limit (ulimit -f) fail with EFBIG, which the writers turn into
// their messages, rather than end the program with SIGXFSZ.
void IgnoreFileSizeSignal();

// Gives the heap's free pages back to the system (glibc keeps them otherwise).
void GiveBackFreeHeap();

// The application with a last net: a failure that escapes the delivery of any event is shown in
// the standard failure box instead of ending the program. Enter clicks a focused push button
// (TEnterClicksButtons).
class TBrisoraApplication : public QApplication {
public:
    TBrisoraApplication(int &argc, char **argv, IDialogs &dialogs);
    bool notify(QObject *receiver, QEvent *event) override;

private:
    IDialogs &FDialogs;
};
