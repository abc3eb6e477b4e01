/*
 * Loads the skins once, on first need, and switches the application between them and the
 * platform's look. TrySetStyle and StyleNames first run RegisterSkins, which keeps the original
 * style and palette and fills Skins. A switch then goes through FindSkin and ApplyLook, and
 * ApplyStyleSheet hands the sheet to the top-level windows. The skins and the active name belong
 * to one manager, while the sheet is a static shared by all managers.
 */
#include "app/looks/StyleManager.h"

#include "app/looks/Skin.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

const QString PlatformLookName = QStringLiteral("Windows");

// The carried skins are listed in this order, whatever order their files sort in.
const QStringList CarriedSkinOrder = {
    QStringLiteral("Glow"),
    QStringLiteral("Sky"),
    QStringLiteral("Windows10 Dark"),
    QStringLiteral("Windows10"),
    QStringLiteral("Windows10 Blue"),
    QStringLiteral("Iceberg Classico"),
    QStringLiteral("Metropolis UI Blue"),
};

// Both names are lowered by the default locale's rules, so that locale decides which letters count
// as equal.
bool SameName(const QString &a, const QString &b)
{
    const QLocale locale;
    return locale.toLower(a) == locale.toLower(b);
}

// The sheet of the look in force. The Qt style and the palette it goes with are the application's
// own, so the sheet is one for the application too.
QString &StyleSheetInForce()
{
    static QString sheet;
    return sheet;
}

} // namespace

struct TStyleManager::TImpl {
    QString SkinFolder;
    std::function<void(const QString &)> ShowStyleError;

    bool RegistrationDone = false;
    std::vector<TSkin> Skins; // in registration order

    QString ActiveName = PlatformLookName;
    QString OriginalStyleName;
    QPalette OriginalPalette;
    // Key of the QStyle last handed to the application, so that skins sharing a base style
    // switch by palette and style sheet alone.
    QString CurrentBaseStyle;

    void RegisterSkins();
    const TSkin *FindSkin(const QString &name) const;
    void ApplyLook(const QString &baseStyle, const QPalette &palette, const QString &styleSheet);
};

void TStyleManager::TImpl::RegisterSkins()
{
    if (RegistrationDone)
        return;
    // Set before loading, so the exception for bad files is thrown once; later calls return at
    // once and work with the skins that did load.
    RegistrationDone = true;

    OriginalStyleName = QApplication::style()->name();
    if (OriginalStyleName.isEmpty())
        OriginalStyleName = QStringLiteral("Fusion");
    CurrentBaseStyle = OriginalStyleName;
    OriginalPalette = QApplication::palette();
    // The look a manager starts from is the platform's own: no sheet.
    StyleSheetInForce().clear();

    const QDir folder(SkinFolder);
    QStringList failed;
    // Sorting by file name fixes the registration order, and with it which of two files with the
    // same skin name is kept: the first.
    for (const QString &fileName : folder.entryList({QStringLiteral("*.skin")}, QDir::Files, QDir::Name)) {
        try {
            TSkin skin = TSkin::Load(folder.filePath(fileName));
            // A name that is taken counts as a failure: after "Sky", a second file naming its skin
            // "sky" is reported and not registered. This keeps FindSkin's answer unambiguous.
            if (SameName(skin.Name, PlatformLookName) || FindSkin(skin.Name))
                failed.append(fileName);
            else
                Skins.push_back(std::move(skin));
        } catch (const ESkinError &) {
            failed.append(fileName);
        }
    }

    // Thrown only after every file has been tried, so one message names all the failures, such as
    // "Unable to load styles: a.skin, b.skin", and the good skins are already in Skins.
    if (failed.size() == 1)
        throw EBrisoraError(QStringLiteral("Unable to load style '%1'").arg(failed.first()));
    if (failed.size() > 1)
        throw EBrisoraError(QStringLiteral("Unable to load styles: %1").arg(failed.join(QStringLiteral(", "))));
}

// The pointer leads into Skins and stays valid because nothing is added to the vector once
// registration is over.
const TSkin *TStyleManager::TImpl::FindSkin(const QString &name) const
{
    for (const TSkin &skin : Skins)
        if (SameName(skin.Name, name))
            return &skin;
    return nullptr;
}

void TStyleManager::TImpl::ApplyLook(const QString &baseStyle, const QPalette &palette,
                                     const QString &styleSheet)
{
    if (!SameName(baseStyle, CurrentBaseStyle)) {
        // The application owns the new style and deletes the one it replaces.
        if (QStyle *style = QStyleFactory::create(baseStyle)) {
            QApplication::setStyle(style);
            CurrentBaseStyle = baseStyle;
        }
    }
    // Comes after the style, since setting a style can bring in that style's standard palette.
    QApplication::setPalette(palette);
    // Stored before the windows are told: ApplyStyleSheet and windows that answer the event read
    // the sheet from here.
    StyleSheetInForce() = styleSheet;
    // Windows of their own first: a window they own then knows whether it has the sheet from them.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        if (!window->parentWidget())
            ApplyStyleSheet(window);
    // On the way from a skin to "Windows" the owners have been given the empty sheet by now, so
    // ApplyStyleSheet does not stop at an owner's old sheet and leave the owned window with its
    // own.
    for (QWidget *window : windows)
        if (window->parentWidget())
            ApplyStyleSheet(window);
}

TStyleManager::TStyleManager(QString skinFolder, std::function<void(const QString &)> showStyleError)
    : FImpl(std::make_unique<TImpl>())
{
    FImpl->SkinFolder = std::move(skinFolder);
    FImpl->ShowStyleError = std::move(showStyleError);
}

TStyleManager::~TStyleManager() = default;

TStyleManager &TStyleManager::Instance()
{
    static TStyleManager manager;
    return manager;
}

bool TStyleManager::TrySetStyle(const QString &name, bool showErrorDialog)
{
    // A loading failure leaves here as an exception even when showErrorDialog is set; the box is
    // only for an unknown name.
    FImpl->RegisterSkins();

    const bool platformLook = SameName(name, PlatformLookName);
    const TSkin *skin = platformLook ? nullptr : FImpl->FindSkin(name);
    if (!platformLook && !skin) {
        if (showErrorDialog && FImpl->ShowStyleError)
            FImpl->ShowStyleError(QStringLiteral("Style '%1' not found").arg(name));
        return false;
    }

    // The registered spelling replaces the caller's, so "glow" becomes "Glow". The exact
    // comparison below is then enough, and ActiveStyleName reports the skin's own spelling.
    const QString displayName = platformLook ? PlatformLookName : skin->Name;
    if (displayName == FImpl->ActiveName)
        return true;

    if (platformLook)
        FImpl->ApplyLook(FImpl->OriginalStyleName, FImpl->OriginalPalette, QString());
    else
        FImpl->ApplyLook(skin->BaseStyle, skin->Palette, skin->StyleSheet);
    // Changed last, so a window asking for ActiveStyleName while it handles the style sheet event
    // still gets the previous name.
    FImpl->ActiveName = displayName;
    return true;
}

void TStyleManager::SetStyle(const QString &name)
{
    if (!TrySetStyle(name, false))
        throw EBrisoraError(QStringLiteral("Style '%1' not found").arg(name));
}

QStringList TStyleManager::CarriedLookNames()
{
    return QStringList{PlatformLookName} + CarriedSkinOrder;
}

// Carried skins that failed to load are left out, and skins outside the fixed list follow in
// registration order: with Alpha, Glow and Sky registered the result is Windows, Glow, Sky, Alpha.
QStringList TStyleManager::StyleNames()
{
    FImpl->RegisterSkins();

    QStringList names{PlatformLookName};
    for (const QString &carried : CarriedSkinOrder)
        if (const TSkin *skin = FImpl->FindSkin(carried))
            names.append(skin->Name);
    for (const TSkin &skin : FImpl->Skins) {
        const bool carried = std::any_of(CarriedSkinOrder.begin(), CarriedSkinOrder.end(),
                                         [&](const QString &c) { return SameName(c, skin.Name); });
        if (!carried)
            names.append(skin.Name);
    }
    return names;
}

QString TStyleManager::ActiveStyleName() const
{
    return FImpl->ActiveName;
}

void TStyleManager::SetErrorBox(std::function<void(const QString &)> showStyleError)
{
    FImpl->ShowStyleError = std::move(showStyleError);
}

QString TStyleManager::CurrentStyleSheet()
{
    return StyleSheetInForce();
}

QEvent::Type TStyleManager::StyleSheetChange()
{
    // Registered once, on the first call; senders and receivers have to compare against the same
    // number.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void TStyleManager::ApplyStyleSheet(QWidget *window)
{
    QEvent change(StyleSheetChange());
    // A QEvent starts out accepted. Without this, a window that does not know the event would seem
    // to have taken the sheet and would get none.
    change.ignore();
    QCoreApplication::sendEvent(window, &change);
    if (change.isAccepted())
        return;
    // Qt applies an ancestor's sheet to the widgets below it, owned windows included, so a second
    // copy on this window is not needed.
    for (const QWidget *owner = window->parentWidget(); owner; owner = owner->parentWidget())
        if (!owner->styleSheet().isEmpty())
            return;
    // For the platform's look this sets an empty sheet, which takes the previous skin's sheet off
    // the window.
    window->setStyleSheet(StyleSheetInForce());
}
