#include "SkinScope.h"

#include "FrameHoras.h"
#include "ScrollBox.h"
#include "StandInStyle.h"
#include "StyleManager.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>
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

// The kinds of widget there are in a part, with the tool tips and the context menus of its text
// fields, which come later.
QSet<QString> ClassesIn(const QWidget *part)
{
    QSet<QString> classes{QStringLiteral("QToolTip"), QStringLiteral("QMenu")};
    QList<const QWidget *> widgets{part};
    for (const QWidget *child : part->findChildren<QWidget *>())
        widgets.append(child);
    for (const QWidget *widget : std::as_const(widgets))
        for (const QMetaObject *kind = widget->metaObject(); kind; kind = kind->superClass())
            classes.insert(QString::fromLatin1(kind->className()));
    return classes;
}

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
    SpreadStyleSheet(control);
}

bool TSkinScope::eventFilter(QObject *watched, QEvent *event)
{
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
    FSheet = sheet;
    FRules = TStyleSheetRules(sheet);
    if (!FSheet.isEmpty()) {
        if (!FStandIn) {
            FStandIn = std::make_unique<TStandIn>(FParts);
            FStandIn->Window.installEventFilter(this);
        }
        FStandIn->Window.setStyleSheet(FRules.For(ClassesIn(&FStandIn->Window)));
        // One by one: a widget polished before its children came (the pages) does not polish them.
        FStandIn->Window.ensurePolished();
        for (QWidget *part : FStandIn->Window.findChildren<QWidget *>())
            part->ensurePolished();
    }
    SpreadStyleSheet(FParts.window);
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
    widget->setStyleSheet(FRules.For(ClassesIn(widget)) + FOwnSheets.value(widget));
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
