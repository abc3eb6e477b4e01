#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// A style sheet split into its rules, so that a widget that carries a sheet of its own can be
// given only the rules that may match it or a widget inside it: Qt parses the sheet of each
// widget that carries one apart, and a skin's sheet is given to many controls.
class TStyleSheetRules {
public:
    TStyleSheetRules() = default;
    explicit TStyleSheetRules(const QString &sheet);

    // The rules, in their order, of which a selector names one of these classes as the kind of
    // widget it styles (the last part of the selector), or names none ("#lblTemp", "*").
    QString For(const QSet<QString> &classNames) const;

    qsizetype Count() const { return FRules.size(); }

private:
    struct TRule {
        QString Text;
        QStringList Classes; // an empty name: the rule may match any widget
    };
    QList<TRule> FRules;
};
