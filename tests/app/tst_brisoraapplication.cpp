// The application's last net: a failure that escapes the delivery of an event is shown in the
// standard failure box, the event counts as not handled, and the program goes on.
#include "app/window/BrisoraApplication.h"
#include "common/BrisoraError.h"
#include "tests/support/RecordingDialogs.h"

#include <QAbstractEventDispatcher>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <new>
#include <stdexcept>

namespace {

// Qt's own event types lie below QEvent::User, so none of them can be mistaken for Work.
constexpr QEvent::Type Work = QEvent::User;

// Does what it is given when it receives Work; every other event as any object does.
class TWorker : public QObject {
public:
    std::function<void()> onWork;
    int worked = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != Work)
            return QObject::event(event);
        // Counted before onWork runs, so a delivery whose work throws still counts as one.
        ++worked;
        if (onWork)
            onWork();
        return true;
    }
};

// Points at the recorder that main owns. It has to be set before the tests run, since init() uses
// it without a check.
TRecordingDialogs *Boxes = nullptr;

} // namespace

class TestBrisoraApplication : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before every test function and every data row, so the boxes of one row do
    // not count in the next.
    void init() { Boxes->boxes.clear(); }
    void failureOfAnEventIsShownAndStopsThere_data();
    void failureOfAnEventIsShownAndStopsThere();
    void postedEventsAfterAFailureAreDelivered();
    void runsQtsOwnEventLoop();
    void enterClicksTheFocusedButton_data();
    void enterClicksTheFocusedButton();
};

void TestBrisoraApplication::failureOfAnEventIsShownAndStopsThere_data()
{
    QTest::addColumn<std::function<void()>>("work");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("no failure") << std::function<void()>([] {}) << true << QStringList();
    QTest::newRow("the program's failure")
        << std::function<void()>([] { throw EBrisoraError(QStringLiteral("No se pudo leer el icono")); }) << false
        << QStringList{FailureBox(QStringLiteral("No se pudo leer el icono."))};
    // No full stop after one, nor after a character of lower code such as a quote.
    QTest::newRow("its message ends in a full stop")
        << std::function<void()>([] { throw EBrisoraError(QStringLiteral("Ya termina.")); }) << false
        << QStringList{FailureBox(QStringLiteral("Ya termina."))};
    // The last character here is the quote, so the expected text is the message unchanged, while
    // "No se pudo leer el icono" above is expected with a full stop added.
    QTest::newRow("its message ends in a quote")
        << std::function<void()>([] { throw EBrisoraError(QStringLiteral("No se pudo leer \"x.png\"")); }) << false
        << QStringList{FailureBox(QStringLiteral("No se pudo leer \"x.png\""))};
    // The message names bad_alloc but the type is runtime_error, so the text is expected as
    // thrown: the memory message of the next row belongs to the exception's type, not to its
    // wording.
    QTest::newRow("a standard exception")
        << std::function<void()>([] { throw std::runtime_error("bad_alloc en la lista"); }) << false
        << QStringList{FailureBox(QStringLiteral("bad_alloc en la lista."))};
    // Not "std::bad_alloc.": the user learns in the window's language what ran out.
    QTest::newRow("memory that ran out")
        << std::function<void()>([] { throw std::bad_alloc(); }) << false
        << QStringList{FailureBox(QStringLiteral("No hay memoria suficiente para terminar la orden."))};
}

// Sends the event directly, so the work runs inside sendEvent and its exception has to be stopped
// there. The result is the true of TWorker::event when the work ends, and false when it throws.
void TestBrisoraApplication::failureOfAnEventIsShownAndStopsThere()
{
    QFETCH(std::function<void()>, work);
    QFETCH(bool, handled);
    QFETCH(QStringList, boxes);
    TWorker worker;
    worker.onWork = work;
    QEvent event(Work);
    QCOMPARE(QCoreApplication::sendEvent(&worker, &event), handled);
    QCOMPARE(worker.worked, 1);
    QCOMPARE(Boxes->Shown(), boxes);

    // The next event is delivered as usual.
    worker.onWork = nullptr;
    QEvent next(Work);
    QVERIFY(QCoreApplication::sendEvent(&worker, &next));
    QCOMPARE(worker.worked, 2);
    // Still the same list: the second delivery must add no box of its own.
    QCOMPARE(Boxes->Shown(), boxes);
}

void TestBrisoraApplication::postedEventsAfterAFailureAreDelivered()
{
    TWorker failing, after;
    failing.onWork = [] { throw EBrisoraError(QStringLiteral("Falla")); };
    // The event queue takes ownership of posted events and deletes them, so they come from new,
    // unlike the stack events that sendEvent is given above.
    QCoreApplication::postEvent(&failing, new QEvent(Work));
    QCoreApplication::postEvent(&after, new QEvent(Work));
    // Both events are delivered in this one call, in the order posted. An exception that left it
    // at the first would keep the second from being delivered here.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(failing.worked, 1);
    QCOMPARE(after.worked, 1);
    QCOMPARE(Boxes->Shown(), QStringList{FailureBox(QStringLiteral("Falla."))});
}

// Made as the program makes it: the loop is chosen before the application.
void TestBrisoraApplication::runsQtsOwnEventLoop()
{
    QAbstractEventDispatcher *loop = QAbstractEventDispatcher::instance();
    QVERIFY(loop);
    // The test by inherits also accepts a subclass, such as the dispatcher a platform plugin
    // derives from this one; comparing class names would refuse it.
    QVERIFY2(loop->inherits("QEventDispatcherUNIX"), loop->metaObject()->className());
    QVERIFY(!loop->inherits("QEventDispatcherGlib"));
}

void TestBrisoraApplication::enterClicksTheFocusedButton_data()
{
    QTest::addColumn<bool>("inDialog");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("clicks");
    // Four keys in two kinds of window make eight rows. The letter is the counter-check: it must
    // reach the button without clicking it.
    for (const bool inDialog : {false, true}) {
        const QByteArray where = inDialog ? "in a dialog: " : "in a window: ";
        QTest::newRow(where + "Enter") << inDialog << int(Qt::Key_Return) << Qt::KeyboardModifiers() << true;
        QTest::newRow(where + "keypad Enter") << inDialog << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << true;
        QTest::newRow(where + "Space") << inDialog << int(Qt::Key_Space) << Qt::KeyboardModifiers() << true;
        QTest::newRow(where + "a letter") << inDialog << int(Qt::Key_X) << Qt::KeyboardModifiers() << false;
    }
}

// Each key clicks the focused button once, never its neighbour, in a plain window as in a dialog.
void TestBrisoraApplication::enterClicksTheFocusedButton()
{
    QFETCH(bool, inDialog);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, clicks);
    // Held by the base type, as QWidget's destructor is virtual; the layout and both buttons are
    // deleted with the window, as its children.
    std::unique_ptr<QWidget> window = inDialog ? std::make_unique<QDialog>() : std::make_unique<QWidget>();
    auto *layout = new QHBoxLayout(window.get());
    auto *first = new QPushButton(QStringLiteral("Uno"));
    auto *second = new QPushButton(QStringLiteral("Dos"));
    layout->addWidget(first);
    layout->addWidget(second);
    int firstClicks = 0, secondClicks = 0;
    connect(first, &QPushButton::clicked, [&] { ++firstClicks; });
    connect(second, &QPushButton::clicked, [&] { ++secondClicks; });
    window->show();
    QApplication::setActiveWindow(window.get());
    // A dialog has its own handling of Enter, through a default button. With the focus on the
    // second button, a click that went to the wrong one would show in firstClicks.
    second->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));

    QTest::keyClick(second, Qt::Key(key), modifiers);

    QCOMPARE(secondClicks, clicks ? 1 : 0);
    QCOMPARE(firstClicks, 0);
    QVERIFY(Boxes->Shown().isEmpty());
}

int main(int argc, char **argv)
{
    // With this variable set, Qt would leave GLib's loop aside by itself, and runsQtsOwnEventLoop
    // would pass whatever UseQtEventLoop does.
    qunsetenv("QT_NO_GLIB");
    UseQtEventLoop();
    // Declared before the application that is given it, so it is destroyed after it. It records
    // the boxes where real ones would be modal and hold up the run.
    TRecordingDialogs dialogs;
    Boxes = &dialogs;
    TBrisoraApplication application(argc, argv, dialogs);
    QCoreApplication::setApplicationName(QStringLiteral("Brisora"));
    TestBrisoraApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_brisoraapplication.moc"
