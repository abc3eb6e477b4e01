#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A style sheet split into its rules, so that a widget that carries a sheet of its own can be
// given only the rules that may match it or a widget inside it: Qt parses the sheet of each
// widget that carries one apart, and a skin's sheet is given to many controls.
class TStyleSheetRules {
public:
    // A widget as a selector sees it: its class with the classes it derives from, and its name.
    struct TWidgetKind {
        QStringList classes;
        QString name;
        bool anyName = false; // a widget made later, whose name is not known yet
    };
    // The widgets a sheet set on a part styles: the part and those inside it, and those it shows
    // later, which hold no widget of their own (tool tips, context menus); and the part's
    // ancestors.
    struct TPart {
        QList<TWidgetKind> inside;
        QList<TWidgetKind> later;
        QList<TWidgetKind> around;
    };

    TStyleSheetRules() = default;
    explicit TStyleSheetRules(const QString &sheet);

    // The rules, in their order, of which a selector may match a widget of the part: its last
    // part a widget inside the part or shown by it later, and each part before it a widget
    // inside or around it, by class and name (states and attributes are taken to match).
    QString For(const TPart &part) const;

    qsizetype Count() const { return FRules.size(); }

private:
    // One compound selector: "QFrame#pnlDatos", ".QLabel", "#lblTemp", "*".
    struct TCompound {
        QString type; // empty: any class
        bool exactType = false;
        QString id; // empty: any name
    };
    struct TRule {
        QString Text;
        QList<QList<TCompound>> Selectors; // each from the outermost compound to the subject
    };
    // The compound selectors of a selector, outermost first. Every combinator (blanks, ">", "+",
    // "~") counts as "inside", which keeps each rule that may match.
    static QList<TCompound> CompoundsOf(const QString &selector);
    static bool MayMatch(const TCompound &compound, const TWidgetKind &widget);
    static bool MayMatch(const QList<TCompound> &selector, const TPart &part);

    QList<TRule> FRules;
};
