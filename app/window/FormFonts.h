#pragma once

#include <QList>

class QObject;
class QWidget;
namespace Ui {
class Form1;
}

// The window's fonts, given before the skin: the panel's own sizes, and the window's font as its
// own to every other control of `form`. Returns the controls that got the window's font: a change
// of skin gives some of them back the font they had when first styled (the pages' controls were
// styled before their page joined the window), and the window sets it again then.
QList<QObject *> SetUpFormFonts(Ui::Form1 &ui, QWidget *form);
