#include "app/window/EnterClicksButtons.h"

#include "app/window/WindowRules.h"

#include <QKeyEvent>
#include <QPushButton>

namespace {

// Whether `button` lets Enter pass: it takes Enter itself when it is a dialog's or a default
// button.
bool IgnoresEnter(const QPushButton *button)
{
    return !button->autoDefault() && !button->isDefault();
}

} // namespace

bool TEnterClicksButtons::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *button = qobject_cast<QPushButton *>(watched);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (!button || !IsEnterKey(key->key()) || !IgnoresEnter(button) || !button->isEnabled() || !button->hasFocus())
        return false;
    // A held key repeats its press: one click, as Space gives.
    if (!key->isAutoRepeat())
        button->click();
    event->accept();
    return true;
}
