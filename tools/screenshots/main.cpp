// brisora-screenshot --service URL [--icons URL] [--skin NAME] [--page N] [--city TEXT]
//                    [--icon-folder DIR] --out FILE
// brisora-screenshot --list-looks      (the looks' names, one a line, in their listing order)
// Opens the window against the service, runs the city search and the city data command with the
// service's answers, brings page N to the front and saves the window's picture. Any box the
// window would show is printed instead and makes the tool fail.
#include "app/dialogs/Dialogs.h"
#include "app/looks/StyleManager.h"
#include "app/looks/WindowFonts.h"
#include "app/window/BrisoraApplication.h"
#include "app/window/UMain.h"
#include "service/Settings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstring>

namespace {

// Stands in for the real boxes so that nothing waits for a click: each override prints and returns
// at once, and the run goes on to its end.
class TPrintedDialogs final : public IDialogs {
public:
    // Boxes raised so far, the key dialog included; main reads it after the last Settle to decide
    // the exit code.
    int count = 0;
    void ShowError(const QString &text) override { Print("Error", text); }
    void ShowWarning(const QString &text) override { Print("Warning", text); }
    void ShowStyleError(const QString &text) override { Print("Error", text); }
    void ShowFailure(const QString &title, const QString &text) override { Print(title, text); }
    void ShowApplicationError(const QString &text) override { Print("Application Error", text); }
    // Answers with no key, so the caller goes on without one; the count still makes the run fail.
    std::optional<QString> AskServiceKey(const TServiceKeyQuestion &) override
    {
        Print("Clave del servicio", "the key dialog");
        return std::nullopt;
    }

private:
    void Print(const QString &title, const QString &text)
    {
        ++count;
        std::fprintf(stderr, "brisora-screenshot: box \"%s\": %s\n", qPrintable(title), qPrintable(text));
    }
};

// Gives the event loop up to five passes of about 50 ms each. A pass ends early once the queue is
// empty, and the next one picks up events posted in the meantime.
void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

int main(int argc, char *argv[])
{
    // Needs no display: the scripts ask for the looks before they start one.
    if (argc == 2 && std::strcmp(argv[1], "--list-looks") == 0) {
        for (const QString &look : TStyleManager::CarriedLookNames())
            std::printf("%s\n", qPrintable(look));
        return 0;
    }
    // Takes Qt's own options, such as -platform, out of the arguments, so the parser below never
    // meets them.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brisora"));
    WindowFonts::InstallSubstitutions();

    QCommandLineParser parser;
    parser.addHelpOption();
    // The environment variable is only the default: a --service on the command line wins over it.
    const QCommandLineOption service(QStringLiteral("service"), QStringLiteral("Service address."), QStringLiteral("URL"),
                                     qEnvironmentVariable("BRISORA_SERVICE_URL"));
    const QCommandLineOption icons(QStringLiteral("icons"), QStringLiteral("Icon server address (default: the service)."),
                                   QStringLiteral("URL"));
    const QCommandLineOption skin(QStringLiteral("skin"), QStringLiteral("Skin to apply."), QStringLiteral("NAME"),
                                  QStringLiteral("Windows10 Blue"));
    // Counted from 0, so the default 1 is the second tab.
    const QCommandLineOption page(QStringLiteral("page"), QStringLiteral("Result page in front, 0 to 3."),
                                  QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption city(QStringLiteral("city"), QStringLiteral("Text of the city box."), QStringLiteral("TEXT"));
    const QCommandLineOption iconFolder(QStringLiteral("icon-folder"),
                                        QStringLiteral("Icon cache folder (default: a temporary one)."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("PNG file to write."), QStringLiteral("FILE"));
    parser.addOptions({service, icons, skin, page, city, iconFolder, out});
    // Prints the help or an error and ends the process by itself, so the code below runs only with
    // options the parser knows.
    parser.process(application);

    // Tests the values and not isSet, so an address from the environment is enough and an empty
    // argument is refused.
    if (parser.value(service).isEmpty() || parser.value(out).isEmpty()) {
        std::fprintf(stderr, "brisora-screenshot: --service and --out are needed\n");
        return 2;
    }
    bool pageOk = false;
    const int pageIndex = parser.value(page).toInt(&pageOk);
    // toInt gives 0 for text such as "2x", which only pageOk tells from a real 0. An index out of
    // range must stop here, because setCurrentIndex would ignore it and another page would be
    // pictured.
    if (!pageOk || pageIndex < 0 || pageIndex > 3) {
        std::fprintf(stderr, "brisora-screenshot: --page takes 0 to 3\n");
        return 2;
    }

    TServiceSettings settings;
    settings.serviceBaseAddress = parser.value(service);
    settings.iconBaseAddress = parser.isSet(icons) ? parser.value(icons) : settings.serviceBaseAddress;
    // The fallback applies only when the variable is unset; one set to nothing gives an empty key.
    settings.serviceKey = qEnvironmentVariable("BRISORA_SERVICE_KEY", QStringLiteral("0123456789abcdef0123456789abcdef"));

    // Declared before the form, so the folder is deleted only after the form is gone.
    QTemporaryDir temporaryFolder;
    const QString folder = parser.isSet(iconFolder) ? parser.value(iconFolder) : temporaryFolder.path();

    TPrintedDialogs dialogs;
    TStyleManager &styles = TStyleManager::Instance();
    // Set before the style is applied, so that an error box from that step is printed too.
    styles.SetErrorBox([&](const QString &text) { dialogs.ShowStyleError(text); });
    if (!styles.TrySetStyle(parser.value(skin), true))
        return 1;

    TForm1 form(settings, dialogs, styles, folder);
    // Without --city the box keeps the form's own text. The widgets here and below are found by
    // object name, so renaming one in the form means changing it here.
    if (parser.isSet(city))
        form.findChild<QLineEdit *>(QStringLiteral("edtCiudad"))->setText(parser.value(city));
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    Settle();

    // click() runs directly connected slots before it returns, which keeps the search ahead of the
    // data command.
    form.findChild<QPushButton *>(QStringLiteral("btnBuscarCiudad"))->click();
    form.findChild<QPushButton *>(QStringLiteral("Button2"))->click();
    // Done after both commands, so that a page change made by them does not replace the one asked
    // for.
    form.findChild<QTabWidget *>(QStringLiteral("pcResult"))->setCurrentIndex(pageIndex);
    Settle();
    // Checked before saving, so a run that raised a box writes no picture.
    if (dialogs.count > 0)
        return 1;

    // Draws the widget itself, not the screen, so windows lying over it do not show. The format is
    // named, so the file's extension does not matter.
    if (!form.grab().save(parser.value(out), "PNG")) {
        std::fprintf(stderr, "brisora-screenshot: cannot write %s\n", qPrintable(parser.value(out)));
        return 1;
    }
    return 0;
}
