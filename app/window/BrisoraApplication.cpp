#include "app/window/BrisoraApplication.h"

#include "app/dialogs/Dialogs.h"
#include "app/window/EnterClicksButtons.h"
#include "common/BrisoraError.h"

#include <csignal>
#include <exception>
#include <new>

#ifdef __GLIBC__
#include <malloc.h>
#endif

QString ProgramTitle()
{
    const QString name = QCoreApplication::applicationName();
    return name.section(QLatin1Char('.'), 0, 0);
}

QString FailureBoxText(const QString &message)
{
    if (message.isEmpty() || message.back() <= QLatin1Char('.'))
        return message;
    return message + QLatin1Char('.');
}

QString OutOfMemoryText()
{
    return QStringLiteral("No hay memoria suficiente para terminar la orden.");
}

namespace {

// Runs `handler`; a failure it lets out is shown in the standard failure box. False then.
template <class Handler>
bool ReportingFailures(IDialogs &dialogs, const Handler &handler)
{
    QString message;
    try {
        handler();
        return true;
    } catch (const EBrisoraError &error) {
        message = error.Message();
    } catch (const std::bad_alloc &) {
        message = OutOfMemoryText();
    } catch (const std::exception &error) {
        message = QString::fromUtf8(error.what());
    }
    dialogs.ShowFailure(ProgramTitle(), FailureBoxText(message));
    return false;
}

} // namespace

bool RunReportingFailures(IDialogs &dialogs, const std::function<void()> &handler)
{
    return ReportingFailures(dialogs, handler);
}

void UseReturningHeap()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 512 * 1024);
    // Fixing that bound fixes the one for the heap's free top as well, which would then be given
    // back and taken again on every click; what a large answer leaves goes back at its command's
    // end anyway.
    mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
#endif
}

void IgnoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

void GiveBackFreeHeap()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void UseQtEventLoop()
{
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
}

TBrisoraApplication::TBrisoraApplication(int &argc, char **argv, IDialogs &dialogs)
    : QApplication(argc, argv), FDialogs(dialogs)
{
    // The first filter: it runs after every filter a window installs later.
    installEventFilter(new TEnterClicksButtons(this));
}

bool TBrisoraApplication::notify(QObject *receiver, QEvent *event)
{
    // Every event comes through here: the handler is called directly, with no std::function
    // made (and allocated) for each one.
    bool handled = false;
    const bool completed = ReportingFailures(FDialogs, [&] { handled = QApplication::notify(receiver, event); });
    if (!completed)
        return false;
    return handled;
}
