/*
 * Prepares the process and then the main window for programs that drive it. The arguments base is
 * built before QApplication, so the platform and the event loop and heap calls come before Qt
 * starts. The window's parts are built in the order they are declared, since the form is handed
 * the other three.
 */
#include "tests/support/WindowUnderTest.h"

#include "app/looks/WindowFonts.h"
#include "app/window/BrisoraApplication.h"
#include "tests/support/Fixtures.h"

#include <QCoreApplication>

namespace {

TServiceSettings SettingsFor(const QString &serviceBase)
{
    TServiceSettings settings;
    settings.serviceBaseAddress = serviceBase;
    settings.iconBaseAddress = serviceBase;
    settings.serviceKey = FakeKey;
    return settings;
}

// Hands back its argument, so that the skin is set inside the initializer list, before the form is
// built.
TStyleManager &InStartSkin(TStyleManager &styles)
{
    styles.TrySetStyle(QStringLiteral("Windows10 Blue"), true);
    return styles;
}

} // namespace

WindowUnderTestDetail::TArguments::TArguments(char *program)
{
    argv[0] = program;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    UseQtEventLoop();
    UseReturningHeap();
    IgnoreFileSizeSignal();
}

TWindowApplication::TWindowApplication(char *program) : TArguments(program), QApplication(argc, argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("Brisora"));
    WindowFonts::InstallSubstitutions();
}

TWindowUnderTest::TWindowUnderTest(const QString &serviceBase, const QString &iconFolder)
    : settings(SettingsFor(serviceBase)),
      styles(QStringLiteral(":/skins"), [this](const QString &text) { dialogs.ShowStyleError(text); }),
      form(settings, dialogs, InStartSkin(styles), iconFolder)
{
    form.show();
    QCoreApplication::processEvents();
}
