// Start-up of Brisora: the start skin, then the one window until it is closed. Nothing is saved
// and the command line is not read.
#include "app/dialogs/Dialogs.h"
#include "app/looks/StyleManager.h"
#include "app/looks/WindowFonts.h"
#include "app/window/BrisoraApplication.h"
#include "app/window/GraphicalSession.h"
#include "app/window/UMain.h"
#include "common/BrisoraError.h"
#include "service/IconCache.h"
#include "service/Settings.h"

#include <QIcon>
#include <cstdio>

int main(int, char *argv[])
{
    // Without a display server, one line and a plain exit rather than Qt's abort.
    const QString noSession = MissingGraphicalSession(qEnvironmentVariable("QT_QPA_PLATFORM"), qEnvironmentVariable("DISPLAY"),
                                                      qEnvironmentVariable("WAYLAND_DISPLAY"));
    if (!noSession.isEmpty()) {
        std::fprintf(stderr, "%s\n", noSession.toLocal8Bit().constData());
        return 1;
    }
    // Only the program's name reaches Qt: no option typed after it is read.
    int argumentCount = 1;
    char *arguments[] = {argv[0], nullptr};
    UseQtEventLoop();
    UseReturningHeap();
    IgnoreFileSizeSignal();
    TBrisoraApplication application(argumentCount, arguments, DefaultDialogs());
    QApplication::setApplicationName(QStringLiteral("Brisora"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/brisora.png")));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.brisora.Brisora"));
    WindowFonts::InstallSubstitutions();

    TStyleManager &styles = TStyleManager::Instance();
    styles.SetErrorBox([](const QString &text) { DefaultDialogs().ShowStyleError(text); });
    try {
        styles.TrySetStyle(QStringLiteral("Windows10 Blue"), true);
    } catch (const EBrisoraError &error) {
        DefaultDialogs().ShowApplicationError(error.Message());
        return 1;
    }

    const TServiceSettings settings = TServiceSettings::Load();
    for (const QString &line : settings.StartupWarnings())
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());

    TForm1 Form1(settings, DefaultDialogs(), styles, TIconCache::DefaultFolder());
    SetDialogsWindow(&Form1);
    Form1.show();
    return QApplication::exec();
}
