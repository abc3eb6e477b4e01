#include "app/window/SkinScope.h"

#include "app/hours/FrameHoras.h"
#include "app/hours/ScrollBox.h"
#include "app/looks/StandInStyle.h"
#include "app/looks/StyleManager.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTabWidget>

namespace {

QList<QWidget *> HoldersOf(const TSkinScope::THolders &parts)
{
    return {parts.window,
            parts.pages,
            parts.hoursPage->parentWidget(), // the pages' stack
            parts.hoursPage,
            parts.hoursBox,
            parts.hoursBox->viewport(),
            parts.hoursBox->widget()};
}

void CopyRole(QPalette &palette, QPalette::ColorRole role, const QPalette &from, QPalette::ColorRole fromRole)
{
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, role, from.brush(group, fromRole));
}

TStyleSheetRules::TWidgetKind KindOf(const QWidget *widget)
{
    TStyleSheetRules::TWidgetKind kind;
    for (const QMetaObject *type = widget->metaObject(); type; type = type->superClass())
        kind.classes.append(QString::fromLatin1(type->className()));
    kind.name = widget->objectName();
    return kind;
}

// A scroll bar that its scroll area never shows (the chart view's).
bool NeverShown(const QWidget *widget)
{
    const auto *bar = qobject_cast<const QScrollBar *>(widget);
    const QWidget *container = bar ? bar->parentWidget() : nullptr;
    const auto *area = container ? qobject_cast<const QAbstractScrollArea *>(container->parentWidget()) : nullptr;
    return area
           && (bar->orientation() == Qt::Horizontal ? area->horizontalScrollBarPolicy()
                                                    : area->verticalScrollBarPolicy())
                  == Qt::ScrollBarAlwaysOff;
}

// What a sheet set on a part may style: the part and the widgets in it but the scroll bars it
// never shows (or none, without withScrollBars), the tool tips and the context menus it may show
// later, and the part's ancestors.
TStyleSheetRules::TPart PartOf(const QWidget *part, bool withScrollBars = true)
{
    TStyleSheetRules::TPart described;
    described.inside.append(KindOf(part));
    for (const QWidget *child : part->findChildren<QWidget *>())
        if (withScrollBars ? !NeverShown(child) : !child->inherits("QScrollBar"))
            described.inside.append(KindOf(child));
    // As a sheet's selectors see them: a tool tip matches the type "QToolTip" alone, and a context
    // menu (an edit box's standard one among them) is a QMenu. Whatever names Qt gives them.
    described.later.append({{QStringLiteral("QToolTip")}, QString(), true});
    described.later.append(
        {{QStringLiteral("QMenu"), QStringLiteral("QWidget"), QStringLiteral("QObject")}, QString(), true});
    for (const QWidget *ancestor = part->parentWidget(); ancestor; ancestor = ancestor->parentWidget())
        described.around.append(KindOf(ancestor));
    return described;
}

// While sheets are given out: a widget not polished yet gets its look whole when it is polished,
// so the style change that a sheet set on it or on an ancestor sends it has nothing to redo.
class TUnpolishedStyleChanges : public QObject {
public:
    TUnpolishedStyleChanges() { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        return event->type() == QEvent::StyleChange && watched->isWidgetType()
               && !static_cast<QWidget *>(watched)->testAttribute(Qt::WA_WState_Polished);
    }
};

} // namespace

// The holders and one hour frame, of the window's classes and under its names, hidden.
struct TSkinScope::TStandIn {
    QWidget Window;
    QTabWidget *Pages = nullptr;
    QScrollArea *HoursBox = nullptr;
    TfrHoras *Frame = nullptr;
    QList<QWidget *> Holders;

    explicit TStandIn(const THolders &parts)
    {
        Window.setObjectName(parts.window->objectName());
        Window.setAttribute(Qt::WA_DontShowOnScreen);
        Pages = new QTabWidget(&Window);
        Pages->setObjectName(parts.pages->objectName());
        auto *hoursPage = new QWidget;
        hoursPage->setObjectName(parts.hoursPage->objectName());
        Pages->addTab(hoursPage, QString());
        HoursBox = new TScrollBox(hoursPage);
        HoursBox->setObjectName(parts.hoursBox->objectName());
        HoursBox->setWidgetResizable(true);
        auto *content = new QWidget;
        content->setObjectName(parts.hoursBox->widget()->objectName());
        HoursBox->setWidget(content);
        Frame = new TfrHoras(content);
        Frame->setObjectName(QStringLiteral("Framehoras0"));
        Holders = HoldersOf({&Window, Pages, hoursPage, HoursBox});
    }
};

TSkinScope::TSkinScope(const THolders &holders) : FParts(holders)
{
    FHolders = HoldersOf(holders);
    for (const QWidget *holder : std::as_const(FHolders))
        FHolderAutoFill.append(holder->autoFillBackground());
    FParts.window->installEventFilter(this);
}

TSkinScope::~TSkinScope()
{
    // The pages go before their style does.
    if (FPagesStyle && FParts.pages)
        FParts.pages->setStyle(nullptr);
}

void TSkinScope::SetOwnStyleSheet(QWidget *control, const QString &sheet)
{
    FOwnSheets.insert(control, sheet);
    if (FApplied)
        SpreadStyleSheet(control);
}

bool TSkinScope::eventFilter(QObject *watched, QEvent *event)
{
    // A part kept hidden so far takes the sheet before it is laid out and painted.
    if (event->type() == QEvent::Show && FHidden.contains(watched)) {
        auto *part = static_cast<QWidget *>(watched);
        FHidden.remove(part);
        part->removeEventFilter(this);
        SetStyleSheet(part);
    }
    if (event->type() == TStyleManager::StyleSheetChange()) {
        if (watched == FParts.window)
            Apply(TStyleManager::CurrentStyleSheet());
        // The stand-in has its sheet from here, never from the style manager.
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TSkinScope::Apply(const QString &sheet)
{
    FApplied = true;
    FSheet = sheet;
    FRules = TStyleSheetRules(sheet);
    if (!FSheet.isEmpty()) {
        if (!FStandIn) {
            FStandIn = std::make_unique<TStandIn>(FParts);
            FStandIn->Window.installEventFilter(this);
        }
        // Only the holders, the pages' frame and a frame are read from the stand-in: its scroll
        // bars need none of their rules.
        FStandIn->Window.setStyleSheet(FRules.For(PartOf(&FStandIn->Window, false)));
        // One by one: a widget polished before its children came (the pages) does not polish them.
        FStandIn->Window.ensurePolished();
        for (QWidget *part : FStandIn->Window.findChildren<QWidget *>())
            part->ensurePolished();
    }
    {
        const TUnpolishedStyleChanges quiet;
        SpreadStyleSheet(FParts.window);
    }
    DressHolders();
}

void TSkinScope::SpreadStyleSheet(QWidget *widget)
{
    if (FHolders.contains(widget)) {
        for (QObject *child : widget->children()) {
            auto *part = qobject_cast<QWidget *>(child);
            if (part && !part->isWindow() && !qobject_cast<TfrHoras *>(part))
                SpreadStyleSheet(part);
        }
        return;
    }
    // A part not on screen (a page in the back, a scroll bar not needed) gets the sheet when it
    // is shown: the window opens with the sheets of what it shows alone.
    if (!widget->isVisibleTo(FParts.window)) {
        if (!FHidden.contains(widget)) {
            FHidden.insert(widget);
            widget->installEventFilter(this);
        }
        return;
    }
    SetStyleSheet(widget);
}

void TSkinScope::SetStyleSheet(QWidget *part)
{
    part->setStyleSheet(FRules.For(PartOf(part)) + FOwnSheets.value(part));
}

void TSkinScope::DressHolders()
{
    const bool skinned = !FSheet.isEmpty();
    for (qsizetype i = 0; i < FHolders.size(); ++i) {
        QWidget *holder = FHolders.at(i);
        const QWidget *standIn = skinned ? FStandIn->Holders.at(i) : nullptr;
        holder->setPalette(standIn ? standIn->palette() : QPalette());
        // Where the sheet gives a holder a background, its stand-in draws it as a styled one.
        if (holder != FParts.window)
            holder->setAutoFillBackground(standIn ? standIn->testAttribute(Qt::WA_StyledBackground)
                                                  : FHolderAutoFill.at(i));
    }

    if (skinned) {
        // The hour frames fill their background with their parent's window colour and write in
        // its window-text colour, so that a new frame takes its look without a palette of its
        // own: the frames' parent carries the look of the stand-in's frame, and shows nothing of
        // itself; the viewport behind it shows what the sheet gives it.
        QWidget *content = FParts.hoursBox->widget();
        const QWidget *standInContent = FStandIn->HoursBox->widget();
        const TfrHoras *card = FStandIn->Frame;
        QPalette cards = card->palette();
        CopyRole(cards, QPalette::WindowText, card->lblTemp->palette(), QPalette::WindowText);
        content->setPalette(cards);
        if (standInContent->testAttribute(Qt::WA_StyledBackground)) {
            QPalette behind = FParts.hoursBox->viewport()->palette();
            CopyRole(behind, QPalette::Window, standInContent->palette(), QPalette::Window);
            FParts.hoursBox->viewport()->setPalette(behind);
            FParts.hoursBox->viewport()->setAutoFillBackground(true);
        }
        content->setAutoFillBackground(false);
    }

    // The pages' frame and its measures are the stand-in's; the style replaced goes after.
    std::unique_ptr<QStyle> previous = std::move(FPagesStyle);
    if (skinned) {
        FPagesStyle = std::make_unique<TStandInStyle>(QStyleFactory::create(QApplication::style()->name()),
                                                      FParts.pages, FStandIn->Pages);
        FParts.pages->setStyle(FPagesStyle.get());
    } else if (previous) {
        FParts.pages->setStyle(nullptr);
    }
}
