/*
 * Turns exceptions that escape event delivery into one failure box. notify() runs Qt's delivery
 * inside RunReportingFailures, which takes the message from the exception and shows it through
 * IDialogs. An exception of a type other than EBrisoraError or std::exception is not caught here.
 */
#include "BrisoraApplication.h"

#include "BrisoraError.h"
#include "Dialogs.h"

#include <exception>

QString ProgramTitle()
{
    const QString name = QCoreApplication::applicationName();
    return name.section(QLatin1Char('.'), 0, 0);
}

QString FailureBoxText(const QString &message)
{
    // The comparison is by character code: "!" (33) lies below "." (46), so "Error!" stays as it
    // is, while "Error" becomes "Error.".
    if (message.isEmpty() || message.back() <= QLatin1Char('.'))
        return message;
    return message + QLatin1Char('.');
}

bool RunReportingFailures(IDialogs &dialogs, const std::function<void()> &handler)
{
    QString message;
    try {
        handler();
        return true;
    } catch (const EBrisoraError &error) {
        message = error.Message();
    } catch (const std::exception &error) {
        message = QString::fromUtf8(error.what());
    }
    dialogs.ShowFailure(ProgramTitle(), FailureBoxText(message));
    return false;
}

TBrisoraApplication::TBrisoraApplication(int &argc, char **argv, IDialogs &dialogs)
    : QApplication(argc, argv), FDialogs(dialogs)
{
}

bool TBrisoraApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    const bool completed = RunReportingFailures(
        FDialogs, [&] { handled = QApplication::notify(receiver, event); });
    if (!completed)
        return false;
    return handled;
}
