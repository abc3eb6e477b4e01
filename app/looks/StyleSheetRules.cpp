/*
 * Cuts a style sheet into rules and picks those that could affect a given part of the window. The
 * constructor scans the text once, keeping each rule's text and passing its selectors to
 * CompoundsOf; For then tests these with the two MayMatch functions and joins the kept texts. The
 * test leans towards keeping: Qt matches the result again, so a surplus rule does no more than
 * cost time, while a lost one would change the look.
 */
#include "app/looks/StyleSheetRules.h"

#include <algorithm>

namespace {

bool IsNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'-';
}

} // namespace

// "QFrame#pnlDatos > QLabel:hover" gives two compounds: type QFrame with id pnlDatos, then type
// QLabel. The state is skipped character by character. Each round of the outer loop uses up at
// least one character, so odd input cannot stall it.
QList<TStyleSheetRules::TCompound> TStyleSheetRules::CompoundsOf(const QString &selector)
{
    QList<TStyleSheetRules::TCompound> compounds;
    qsizetype i = 0;
    const qsizetype size = selector.size();
    while (i < size) {
        while (i < size && (selector.at(i).isSpace() || selector.at(i) == u'>' || selector.at(i) == u'+' || selector.at(i) == u'~'))
            ++i;
        if (i == size)
            break;
        TStyleSheetRules::TCompound compound;
        if (selector.at(i) == u'.' || IsNameCharacter(selector.at(i))) {
            compound.exactType = selector.at(i) == u'.';
            const qsizetype start = compound.exactType ? i + 1 : i;
            qsizetype end = start;
            while (end < size && IsNameCharacter(selector.at(end)))
                ++end;
            compound.type = selector.mid(start, end - start);
            i = end;
        } else if (selector.at(i) == u'*') {
            ++i;
        }
        // Names, attributes, states and sub-controls up to the next combinator.
        while (i < size && !selector.at(i).isSpace() && selector.at(i) != u'>' && selector.at(i) != u'+'
               && selector.at(i) != u'~') {
            if (selector.at(i) == u'#') {
                qsizetype end = i + 1;
                while (end < size && IsNameCharacter(selector.at(end)))
                    ++end;
                compound.id = selector.mid(i + 1, end - i - 1);
                i = end;
            } else if (selector.at(i) == u'[') {
                // Jumps to the closing bracket in one step, so a blank or ">" inside an attribute
                // value does not start a new compound.
                const qsizetype close = selector.indexOf(u']', i);
                i = close < 0 ? size : close + 1;
            } else {
                ++i;
            }
        }
        compounds.append(compound);
    }
    return compounds;
}

TStyleSheetRules::TStyleSheetRules(const QString &sheet)
{
    qsizetype start = 0;
    qsizetype i = 0;
    int depth = 0;
    qsizetype selectorEnd = -1;
    while (i < sheet.size()) {
        // Braces inside a comment must not count. Between rules the start moves past the comment,
        // keeping it out of the next selector; inside a block it stays in the rule's text. An
        // unclosed comment ends the scan.
        if (sheet.at(i) == u'/' && i + 1 < sheet.size() && sheet.at(i + 1) == u'*') {
            const qsizetype close = sheet.indexOf(QStringLiteral("*/"), i + 2);
            i = close < 0 ? sheet.size() : close + 2;
            if (depth == 0)
                start = i;
            continue;
        }
        // Only the outermost braces bound a rule. In "QLabel { color: red }" selectorEnd is 7 and
        // the brace at 20 closes the rule, so the text is 21 characters long. A rule never closed
        // is not stored.
        if (sheet.at(i) == u'{') {
            if (depth++ == 0)
                selectorEnd = i;
        } else if (sheet.at(i) == u'}' && depth > 0 && --depth == 0) {
            TRule rule;
            rule.Text = sheet.mid(start, i + 1 - start).trimmed();
            for (const QString &selector : sheet.mid(start, selectorEnd - start).split(QLatin1Char(',')))
                rule.Selectors.append(CompoundsOf(selector));
            FRules.append(rule);
            start = i + 1;
        }
        ++i;
    }
}

bool TStyleSheetRules::MayMatch(const TCompound &compound, const TWidgetKind &widget)
{
    if (!compound.type.isEmpty()) {
        // The widget's own class has to come first in classes. With QLabel, QFrame, QWidget, the
        // selector "QFrame" matches but ".QFrame" does not, as it looks at the first entry alone.
        const bool typeMatches = compound.exactType ? !widget.classes.isEmpty() && widget.classes.first() == compound.type
                                                    : widget.classes.contains(compound.type);
        if (!typeMatches)
            return false;
    }
    return compound.id.isEmpty() || widget.anyName || widget.name == compound.id;
}

bool TStyleSheetRules::MayMatch(const QList<TCompound> &selector, const TPart &part)
{
    if (selector.isEmpty())
        return true;
    const auto matchesOneOf = [](const TCompound &compound, const QList<TWidgetKind> &widgets) {
        return std::any_of(widgets.begin(), widgets.end(),
                           [&](const TWidgetKind &widget) { return MayMatch(compound, widget); });
    };
    if (!matchesOneOf(selector.last(), part.inside) && !matchesOneOf(selector.last(), part.later))
        return false;
    // The outer compounds are tested one by one, without checking that the widgets found are
    // nested in the selector's order. Widgets shown later are not considered here, as they hold no
    // others.
    for (qsizetype i = 0; i + 1 < selector.size(); ++i)
        if (!matchesOneOf(selector.at(i), part.inside) && !matchesOneOf(selector.at(i), part.around))
            return false;
    return true;
}

QString TStyleSheetRules::For(const TPart &part) const
{
    QString sheet;
    for (const TRule &rule : FRules) {
        const bool mayMatch = std::any_of(rule.Selectors.begin(), rule.Selectors.end(),
                                          [&](const QList<TCompound> &selector) { return MayMatch(selector, part); });
        if (mayMatch) {
            // The whole rule is copied even if just one of its selectors may match. The sheet's
            // order is kept because, between equally specific rules, the later one wins.
            sheet += rule.Text;
            sheet += QLatin1Char('\n');
        }
    }
    return sheet;
}
