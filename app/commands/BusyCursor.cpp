/*
 * Nested instances share one count, so only the outermost sets and restores the cursor.
 */
#include "app/commands/BusyCursor.h"

#include <QApplication>

TBusyCursor::TBusyCursor()
{
    if (Depth++ == 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

TBusyCursor::~TBusyCursor()
{
    if (--Depth == 0)
        QApplication::restoreOverrideCursor();
}
