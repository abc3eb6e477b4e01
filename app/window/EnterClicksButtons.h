#pragma once

#include <QObject>

// Enter and the keypad's Enter click a focused push button, as Space does. Qt gives these keys
// to the buttons of dialogs (and to default buttons) only; the buttons of a plain window let them
// pass to the window, where they do nothing.
//
// Installed on the application before any other filter, it sees an event after them all: input
// that a running command holds back reaches it only when it is delivered.
class TEnterClicksButtons final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
