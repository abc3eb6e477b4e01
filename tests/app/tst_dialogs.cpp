/*
 * Opens real message boxes through IDialogs and checks what they showed. A modal box blocks the
 * call that opens it, so Answer starts a timer that fires inside the box's own event loop, copies
 * what the box holds into a TShownBox and closes it. The tests then compare that copy, not the
 * box. One test runs each kind of box under a look set through FStyles, which initTestCase has to
 * make first; the other registers a window as the boxes' owner and checks their parent, transient
 * parent and place.
 */
#include "app/dialogs/Dialogs.h"
#include "app/looks/StyleManager.h"
#include "app/looks/WindowFonts.h"
#include "app/window/BrisoraApplication.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// What a box showed while it was open.
struct TShownBox {
    QString title, text;
    Qt::TextFormat boxFormat = Qt::AutoText, labelFormat = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // Whose the box was, and where it stood.
    QWidget *parent = nullptr;
    // The link between the native windows, which the window system goes by to keep the box above
    // its owner; the widget's parent alone does not show that it was made.
    QWindow *transientParent = nullptr;
    QPoint centre;
    // Every part with text, with the family and pixel size it draws in.
    QList<std::pair<QString, QFontInfo>> fonts;
};

// Runs `show` and answers the modal box it opens, noting what the box holds.
std::optional<TShownBox> Answer(const std::function<void()> &show)
{
    // Stays empty when no box was seen, which the callers check first. Declared before the timer
    // whose lambda writes to it, so it outlives that timer.
    std::optional<TShownBox> shown;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The timer may fire before the box is up, or while another kind of modal widget is; the
        // next tick looks again.
        if (!box || !box->isVisible())
            return;
        TShownBox seen;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.boxFormat = box->textFormat();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.parent = box->parentWidget();
        // A widget has no window handle until its native window exists.
        seen.transientParent = box->windowHandle() ? box->windowHandle()->transientParent() : nullptr;
        seen.centre = box->frameGeometry().center();
        // The name Qt gives the label inside a QMessageBox. If it were not found, labelFormat
        // would stay AutoText and the list of fonts would be one short, and the test would fail on
        // either.
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
            seen.labelFormat = label->textFormat();
            seen.fonts.append({QStringLiteral("text"), QFontInfo(label->font())});
        }
        for (QAbstractButton *button : box->buttons())
            seen.fonts.append({button->text(), QFontInfo(button->font())});
        shown = seen;
        // Ends the box's event loop without a click on a button, so that show() returns. The timer
        // goes on: a second box from the same call would be answered too, and its record would
        // replace the first.
        box->done(0);
    });
    // Has to start before show(), which returns only when the box is closed. An interval of 0
    // makes it fire each time the loop has handled its waiting events.
    watcher.start(0);
    show();
    return shown;
}

} // namespace

// The real message boxes of the dialog seam, opened and answered.
class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void boxShowsItsTextAsGiven_data();
    void boxShowsItsTextAsGiven();
    void boxesBelongToTheWindow();

private:
    std::unique_ptr<TStyleManager> FStyles;
};

void TestDialogs::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Brisora"));
    WindowFonts::InstallSubstitutions();
    FStyles = std::make_unique<TStyleManager>(QStringLiteral(":/skins"));
}

void TestDialogs::boxShowsItsTextAsGiven_data()
{
    QTest::addColumn<QString>("look");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("button");
    // The enum values travel as int columns, and the test casts what it saw to int before
    // comparing.
    const auto error = int(QMessageBox::Critical), warning = int(QMessageBox::Warning);
    const auto ok = int(QMessageBox::Ok), close = int(QMessageBox::Close);
    QTest::newRow("request error") << "Windows10 Blue"
                                   << "error"
                                   << "Error" << error << ok;
    QTest::newRow("count-0 warning") << "Windows10 Blue"
                                     << "warning"
                                     << "Warning" << warning << ok;
    QTest::newRow("style error") << "Windows10 Blue"
                                 << "style"
                                 << "Error" << error << close;
    QTest::newRow("failure") << "Windows10 Blue"
                             << "failure"
                             << "Brisora" << error << ok;
    QTest::newRow("application error") << "Windows10 Blue"
                                       << "application"
                                       << "Application Error" << error << ok;
    // Same kind, title and text as the first row; only the look differs, so a failure here and not
    // there points to the look.
    QTest::newRow("request error, platform look") << "Windows"
                                                  << "error"
                                                  << "Error" << error << ok;
    QTest::newRow("request error, dark skin") << "Glow"
                                              << "error"
                                              << "Error" << error << ok;
}

// A status line with markup in it reads as the server sent it, in the window's font.
void TestDialogs::boxShowsItsTextAsGiven()
{
    QFETCH(QString, look);
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(int, icon);
    QFETCH(int, button);
    // Set in every row, so that none depends on the look the row before it left.
    FStyles->SetStyle(look);
    // Tags and an entity show whether the text is taken as markup: read as rich text, it would
    // lose its tags and "&amp;" would become "&".
    const QString text = QStringLiteral("Error:HTTP/1.1 500 <b>Broke</b> &amp; <i>gone</i>");
    IDialogs &dialogs = DefaultDialogs();
    const std::map<QString, std::function<void()>> shows{
        {QStringLiteral("error"), [&] { dialogs.ShowError(text); }},
        {QStringLiteral("warning"), [&] { dialogs.ShowWarning(text); }},
        {QStringLiteral("style"), [&] { dialogs.ShowStyleError(text); }},
        {QStringLiteral("failure"), [&] { dialogs.ShowFailure(ProgramTitle(), text); }},
        {QStringLiteral("application"), [&] { dialogs.ShowApplicationError(text); }}};

    // at() throws for a kind that is not in the map, so a mistyped row cannot pass unnoticed.
    const std::optional<TShownBox> shown = Answer(shows.at(kind));

    QVERIFY(shown);
    QCOMPARE(shown->title, title);
    QCOMPARE(int(shown->icon), icon);
    QCOMPARE(int(shown->buttons), button);
    QCOMPARE(shown->text, text);
    QCOMPARE(shown->boxFormat, Qt::PlainText);
    QCOMPARE(shown->labelFormat, Qt::PlainText);
    // The text and the single button. Without this check the loop below would pass on an empty
    // list.
    QCOMPARE(shown->fonts.size(), 2);
    // QFontInfo describes the font found for a request, after substitutions, so both sides are
    // compared as they are drawn.
    const QFontInfo window(WindowFonts::Window());
    for (const auto &[part, font] : shown->fonts) {
        QVERIFY2(font.family() == window.family(), qPrintable(part + QStringLiteral(": ") + font.family()));
        QVERIFY2(font.pixelSize() == 11, qPrintable(part + QStringLiteral(": %1 px").arg(font.pixelSize())));
    }
}

// Three boxes in a row, as a command shows them: each one the window's child, centred on it and
// kept above it by the window system, also when no window is active between two of them.
void TestDialogs::boxesBelongToTheWindow()
{
    QWidget window;
    // A fixed place makes the expected centre known: this area runs from 200,150 to 745,820, so
    // its centre is 472,485 before any frame is added.
    window.setGeometry(200, 150, 546, 671);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    SetDialogsWindow(&window);
    // Runs on every way out, including the return a failed QVERIFY makes. Declared after the
    // window, it clears the registered pointer before the window is destroyed.
    const auto forget = qScopeGuard([] { SetDialogsWindow(nullptr); });
    IDialogs &dialogs = DefaultDialogs();
    QList<QWidget *> parents;
    QList<QWindow *> transientParents;
    QList<QPoint> centres;
    const std::function<void()> shows[] = {
        [&] { dialogs.ShowWarning(QStringLiteral("No se ha encontrado la ciudad")); },
        [&] { dialogs.ShowError(QStringLiteral("Error:HTTP/1.1 404 Not Found")); },
        [&] { dialogs.ShowWarning(QStringLiteral("No se han encontrado datos")); },
    };
    for (const std::function<void()> &show : shows) {
        const std::optional<TShownBox> shown = Answer(show);
        QVERIFY(shown);
        // These pointers are only compared afterwards, never followed.
        parents.append(shown->parent);
        transientParents.append(shown->transientParent);
        centres.append(shown->centre);
        // What the platform does after a box closes: no window is active for a moment.
        QApplication::setActiveWindow(nullptr);
    }

    QCOMPARE(parents, (QList<QWidget *>{&window, &window, &window}));
    QCOMPARE(transientParents, (QList<QWindow *>{window.windowHandle(), window.windowHandle(), window.windowHandle()}));
    // On Wayland the compositor places windows; a box's parent is what it places the box by.
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        return;
    // The limit is on both offsets together, which leaves room for rounding when sizes are halved:
    // a box off by 1,1 passes and one off by 2,1 fails.
    for (const QPoint &centre : centres)
        QVERIFY2((centre - window.frameGeometry().center()).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("box centred at %1,%2").arg(centre.x()).arg(centre.y())));
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
