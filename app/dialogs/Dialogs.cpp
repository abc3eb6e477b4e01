#include "app/dialogs/Dialogs.h"

#include "app/dialogs/KeyDialog.h"
#include "app/looks/StyleManager.h"
#include "app/looks/WindowFonts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace {

// The active window is no parent to go by: it is none just after a box has closed.
QPointer<QWidget> BoxParent;

class TMessageBoxDialogs final : public IDialogs {
public:
    void ShowError(const QString &text) override
    {
        Show(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok);
    }
    void ShowWarning(const QString &text) override
    {
        Show(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok);
    }
    void ShowStyleError(const QString &text) override
    {
        Show(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Close);
    }
    void ShowFailure(const QString &title, const QString &text) override
    {
        Show(QMessageBox::Critical, title, text, QMessageBox::Ok);
    }
    void ShowApplicationError(const QString &text) override
    {
        Show(QMessageBox::Critical, QStringLiteral("Application Error"), text, QMessageBox::Ok);
    }
    std::optional<QString> AskServiceKey(const TServiceKeyQuestion &question) override
    {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        TKeyDialog dialog(question, BoxParent.data());
        TStyleManager::ApplyStyleSheet(&dialog);
        std::optional<QString> key = dialog.Ask();
        QApplication::restoreOverrideCursor();
        return key;
    }

private:
    static void Show(QMessageBox::Icon icon, const QString &title, const QString &text,
                     QMessageBox::StandardButton button)
    {
        // A box may open while a command holds the busy cursor; the user needs the arrow here.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        QMessageBox box(icon, title, text, button, BoxParent.data());
        // The text is shown as it is, also when it looks like markup (a server's status line).
        box.setTextFormat(Qt::PlainText);
        // On every part: under a skin's style sheet a font set on the box would not reach them.
        const QFont font = WindowFonts::Window();
        box.setFont(font);
        for (QWidget *part : box.findChildren<QWidget *>())
            part->setFont(font);
        // The skin's sheet goes to each window: the box's parent may keep out of it.
        TStyleManager::ApplyStyleSheet(&box);
        box.exec();
        QApplication::restoreOverrideCursor();
    }
};

} // namespace

void SetDialogsWindow(QWidget *window)
{
    BoxParent = window;
}

IDialogs &DefaultDialogs()
{
    static TMessageBoxDialogs dialogs;
    return dialogs;
}
