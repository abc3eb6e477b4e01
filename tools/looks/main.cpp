// brisora-looks --service URL --out DIR [--icon-folder DIR]
// Opens the window against the service, runs the city search and the city data command, then for
// every entry of the skin box (chosen as the user would) saves what the screen shows of the window
// on each of the four result pages (<look>-page<N>.png), with the skin box's list open
// (<look>-combo.png) and with an error box over it (<look>-box.png). The pictures are read from
// the screen, popups and boxes included, so that two builds can be compared pixel by pixel.
// Before the data, the empty hour list of every look is drawn on its own (<look>-hours-empty.png).
#include "app/dialogs/Dialogs.h"
#include "app/looks/StyleManager.h"
#include "app/looks/WindowFonts.h"
#include "app/window/BrisoraApplication.h"
#include "app/window/UMain.h"
#include "service/Settings.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

void Settle()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QTest::qWait(20);
    }
}

QString Slug(const QString &look)
{
    return look.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
}

bool SaveScreenArea(const QRect &area, const QString &fileName)
{
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                                         area.height());
    if (picture.isNull() || !picture.save(fileName, "PNG")) {
        std::fprintf(stderr, "brisora-looks: cannot write %s\n", qPrintable(fileName));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    TBrisoraApplication application(argc, argv, DefaultDialogs());
    QApplication::setApplicationName(QStringLiteral("Brisora"));
    WindowFonts::InstallSubstitutions();
    // A steady text cursor and no pointer over the window: nothing changes between two pictures.
    QApplication::setCursorFlashTime(0);
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption service(QStringLiteral("service"), QStringLiteral("Service address."), QStringLiteral("URL"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Folder for the pictures."), QStringLiteral("DIR"));
    const QCommandLineOption iconFolder(QStringLiteral("icon-folder"), QStringLiteral("Icon cache folder."),
                                        QStringLiteral("DIR"));
    parser.addOptions({service, out, iconFolder});
    parser.process(application);
    if (parser.value(service).isEmpty() || parser.value(out).isEmpty()) {
        std::fprintf(stderr, "brisora-looks: --service and --out are needed\n");
        return 2;
    }
    const QDir outDir(parser.value(out));
    QDir().mkpath(outDir.path());

    TServiceSettings settings;
    settings.serviceBaseAddress = parser.value(service);
    settings.iconBaseAddress = settings.serviceBaseAddress;
    settings.serviceKey = QStringLiteral("0123456789abcdef0123456789abcdef");
    QTemporaryDir temporaryFolder;
    const QString folder = parser.isSet(iconFolder) ? parser.value(iconFolder) : temporaryFolder.path();

    TStyleManager &styles = TStyleManager::Instance();
    styles.SetErrorBox([](const QString &text) { DefaultDialogs().ShowStyleError(text); });
    if (!styles.TrySetStyle(QStringLiteral("Windows10 Blue"), true))
        return 1;

    TForm1 form(settings, DefaultDialogs(), styles, folder);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    Settle();
    auto *skins = form.findChild<QComboBox *>(QStringLiteral("cbxVclStyles"));
    int written = 0;
    for (int look = 0; look < skins->count(); ++look) {
        skins->setCurrentIndex(look);
        Settle();
        const QString fileName = outDir.filePath(Slug(skins->itemText(look)) + QStringLiteral("-hours-empty.png"));
        if (!form.findChild<QScrollArea *>(QStringLiteral("sbHoras"))->grab().save(fileName, "PNG"))
            return 1;
        ++written;
    }
    form.findChild<QPushButton *>(QStringLiteral("btnBuscarCiudad"))->click();
    form.findChild<QPushButton *>(QStringLiteral("Button2"))->click();
    Settle();

    auto *pages = form.findChild<QTabWidget *>(QStringLiteral("pcResult"));
    for (int look = 0; look < skins->count(); ++look) {
        const QString slug = Slug(skins->itemText(look));
        skins->setCurrentIndex(look);
        Settle();
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            Settle();
            if (!SaveScreenArea(form.frameGeometry(), outDir.filePath(QStringLiteral("%1-page%2.png").arg(slug).arg(page))))
                return 1;
            ++written;
        }

        skins->showPopup();
        Settle();
        QRect area = form.frameGeometry();
        if (QWidget *popup = QApplication::activePopupWidget())
            area |= popup->frameGeometry();
        if (!SaveScreenArea(area, outDir.filePath(slug + QStringLiteral("-combo.png"))))
            return 1;
        skins->hidePopup();
        Settle();

        bool boxSaved = false;
        QTimer::singleShot(400, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box) {
                boxSaved = SaveScreenArea(form.frameGeometry() | box->frameGeometry(),
                                          outDir.filePath(slug + QStringLiteral("-box.png")));
                box->accept();
            }
        });
        DefaultDialogs().ShowError(QStringLiteral("Error:Couldn't connect to server"));
        if (!boxSaved)
            return 1;
        Settle();
        written += 2;
    }
    std::printf("brisora-looks: %d pictures in %s\n", written, qPrintable(outDir.path()));
    return 0;
}
