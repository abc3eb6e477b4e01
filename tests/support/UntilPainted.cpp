/*
 * Counts paint events through an application-wide filter while it drains the event queue.
 */
#include "tests/support/UntilPainted.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

class TPaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

void UntilPainted()
{
    TPaintCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    for (int quiet = 0; quiet < 2;) {
        counter.paints = 0;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // One paint starts the count again: rounds with 3, 0, 1, 0 and 0 paints end after the
        // fifth.
        quiet = counter.paints ? 0 : quiet + 1;
    }
    QCoreApplication::instance()->removeEventFilter(&counter);
}
