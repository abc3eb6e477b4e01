/*
 * Supplies the accessibility objects for page controls, tab rows and hour frames through a factory
 * registered with QAccessible. A tab row makes the interfaces of its tabs on demand and keeps
 * their ids, while scroll buttons and the parts of a frame are real widgets, looked up through
 * QAccessible. Children are worked out from the live widgets at each call, so an index holds only
 * until those widgets change.
 */
#include "app/access/AccessibleParts.h"

#include <QAccessibleWidget>
#include <QTabBar>
#include <QToolButton>

#include <utility>

namespace {

// An hour frame: its labels and icon, no separator.
class TAccessibleHourFrame final : public QAccessibleWidget {
public:
    explicit TAccessibleHourFrame(QWidget *frame) : QAccessibleWidget(frame, QAccessible::Grouping) {}

    int childCount() const override { return int(Parts().size()); }
    QAccessibleInterface *child(int index) const override
    {
        // The list is built once for both the range check and the access, so the two cannot
        // disagree.
        const QList<QWidget *> parts = Parts();
        return index >= 0 && index < parts.size() ? QAccessible::queryAccessibleInterface(parts[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // An interface without a widget casts to null, which Parts never contains, so the answer
        // is -1.
        return child ? int(Parts().indexOf(qobject_cast<QWidget *>(child->object()))) : -1;
    }

private:
    QList<QWidget *> Parts() const
    {
        QList<QWidget *> parts;
        for (QObject *child : widget()->children()) {
            auto *part = qobject_cast<QWidget *>(child);
            // isHidden rather than !isVisible: parts of a frame on a page that is not in front
            // still count, and only those hidden themselves drop out.
            if (part && part->objectName() != QLatin1StringView("Shape1") && !part->isWindow() && !part->isHidden())
                parts.append(part);
        }
        return parts;
    }
};

// One tab of a tab row: the page it brings up, pressed to bring it up.
class TAccessibleTab final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TAccessibleTab(QTabBar *row, int index) : FRow(row), FIndex(index) {}

    // A tab's interface can outlive its tab, or the row itself, whose QPointer then turns null.
    // The other methods test this before they use the index.
    bool isValid() const override { return FRow && FIndex < FRow->count(); }
    // A tab is no QObject. The row's indexOfChild relies on this null to tell tabs from scroll
    // buttons.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return FRow ? FRow->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(FRow.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const bool current = FIndex == FRow->currentIndex();
        state.focusable = FRow->focusPolicy() != Qt::NoFocus;
        // Only the current tab can be focused, and only while the row really has the keyboard
        // focus.
        state.focused = current && FRow->hasFocus();
        state.selectable = true;
        state.selected = current;
        state.invisible = !FRow->isVisible();
        state.disabled = !FRow->isTabEnabled(FIndex);
        return state;
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // tabRect is in the row's coordinates, while accessibility clients expect screen
        // coordinates.
        return QRect(FRow->mapToGlobal(FRow->tabRect(FIndex).topLeft()), FRow->tabRect(FIndex).size());
    }
    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        switch (kind) {
        case QAccessible::Name: {
            const QString name = FRow->accessibleTabName(FIndex);
            // A name given for accessibility wins; otherwise the caption is read without its
            // mnemonic mark.
            return name.isEmpty() ? FRow->tabText(FIndex).remove(u'&') : name;
        }
        case QAccessible::Accelerator: {
            const QString text = FRow->tabText(FIndex);
            const qsizetype amp = text.indexOf(u'&');
            // "&Horas" gives "Alt+H"; a caption without a mark, or with one as its last character,
            // gives no key.
            return amp >= 0 && amp + 1 < text.size() ? QStringLiteral("Alt+") + text.at(amp + 1).toUpper() : QString();
        }
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast is needed because the action interface is a second base class, whose address
        // may differ from that of the first.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        // Goes through the row itself, so its usual change signal brings the page up as a click
        // would.
        if (isValid() && action == pressAction())
            FRow->setCurrentIndex(FIndex);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QTabBar> FRow;
    int FIndex;
};

// A tab row: its tabs, then its scroll buttons.
class TAccessibleTabRow final : public QAccessibleWidget {
public:
    explicit TAccessibleTabRow(QTabBar *row) : QAccessibleWidget(row, QAccessible::PageTabList) {}
    ~TAccessibleTabRow() override
    {
        // Registering handed the tab interfaces to QAccessible, so they are released by id here
        // and never deleted directly.
        for (const QAccessible::Id id : std::as_const(FTabs))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return Row()->count() + int(ScrollButtons().size()); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0)
            return nullptr;
        if (index < Row()->count()) {
            if (index < FTabs.size())
                return QAccessible::accessibleInterface(FTabs[index]);
            // Position i of FTabs belongs to tab i, so any gap is filled in order: asking for tab
            // 2 first makes tabs 0, 1 and 2. The list does not shrink when tabs are removed; an
            // entry past the end reports itself invalid and serves again if the row grows back.
            while (FTabs.size() <= index) {
                auto *tab = new TAccessibleTab(Row(), int(FTabs.size()));
                FTabs.append(QAccessible::registerAccessibleInterface(tab));
            }
            return QAccessible::accessibleInterface(FTabs[index]);
        }
        const QList<QToolButton *> buttons = ScrollButtons();
        // Buttons are numbered after the tabs: with 4 tabs and 2 buttons, index 5 is button 1 and
        // index 6 is null.
        const int button = index - Row()->count();
        return button < buttons.size() ? QAccessible::queryAccessibleInterface(buttons[button]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        // An object means a real widget, which can only be a scroll button here; tabs are compared
        // by interface below.
        if (QObject *object = child->object()) {
            const qsizetype button = ScrollButtons().indexOf(qobject_cast<QToolButton *>(object));
            return button < 0 ? -1 : Row()->count() + int(button);
        }
        for (qsizetype i = 0; i < FTabs.size(); ++i)
            if (QAccessible::accessibleInterface(FTabs[i]) == child)
                return int(i);
        return -1;
    }
    QAccessibleInterface *focusChild() const override
    {
        // Points a client that finds the focus on the row to the tab that claims it.
        return Row()->hasFocus() && Row()->currentIndex() >= 0 ? child(Row()->currentIndex()) : nullptr;
    }
    // The focus is the current tab's, which says so itself.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // The row keeps the focus for itself only when no tab is current, since otherwise nothing
        // would report it.
        state.focused = state.focused && Row()->currentIndex() < 0;
        return state;
    }
    QString text(QAccessible::Text kind) const override
    {
        // A row without a name of its own is read as its current tab's caption.
        if (kind == QAccessible::Name && Row()->accessibleName().isEmpty() && Row()->currentIndex() >= 0)
            return Row()->tabText(Row()->currentIndex()).remove(u'&');
        return QAccessibleWidget::text(kind);
    }

private:
    QTabBar *Row() const { return static_cast<QTabBar *>(widget()); }
    QList<QToolButton *> ScrollButtons() const { return Row()->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly); }

    // Filled on demand from the const child(), hence mutable.
    mutable QList<QAccessible::Id> FTabs;
};

// A widget that hands its focus on to another (a page control to its tab row): Qt says it has the
// focus whenever that other one has; only the other one says so here.
class TAccessibleFocusProxied final : public QAccessibleWidget {
public:
    TAccessibleFocusProxied(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Without a proxy the widget holds the focus itself, and Qt's answer stands.
        if (widget()->focusProxy())
            state.focused = false;
        return state;
    }
};

QAccessibleInterface *Factory(const QString &className, QObject *object)
{
    // Qt asks with the object's class name and then with those of its base classes, so subclasses
    // are served too. A null leaves the object to the next factory or to Qt. The names must match
    // the meta-object's exactly, as the casts rely on them.
    if (className == QLatin1StringView("QTabWidget"))
        return new TAccessibleFocusProxied(static_cast<QWidget *>(object), QAccessible::Client);
    if (className == QLatin1StringView("TfrHoras"))
        return new TAccessibleHourFrame(static_cast<QWidget *>(object));
    if (className == QLatin1StringView("QTabBar"))
        return new TAccessibleTabRow(static_cast<QTabBar *>(object));
    return nullptr;
}

} // namespace

namespace AccessibleParts {

void Install()
{
    static bool installed = false;
    // A second registration would only add the same factory again.
    if (std::exchange(installed, true))
        return;
    QAccessible::installFactory(&Factory);
}

} // namespace AccessibleParts
