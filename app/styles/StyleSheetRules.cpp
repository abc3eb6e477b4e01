/*
 * Cuts a sheet into its top-level rules in one scan and notes, for each selector of a rule, which
 * class it styles. For() then joins the rules whose noted classes meet the given set, in sheet
 * order, since between equally specific rules the later one wins. The constructor fills the rules
 * once and they are only read afterwards.
 */
#include "StyleSheetRules.h"

namespace {

// The class a selector styles: the type of its last compound selector, empty when it has none.
QString StyledClass(QString selector)
{
    selector = selector.trimmed();
    // "QFrame > QPushButton:hover" gives "QPushButton". Without a blank or '>' both searches give
    // -1, and the selector is read from its start.
    const qsizetype lastSpace = std::max(selector.lastIndexOf(QLatin1Char(' ')), selector.lastIndexOf(QLatin1Char('>')));
    const QString last = selector.mid(lastSpace + 1);
    qsizetype end = 0;
    while (end < last.size() && (last.at(end).isLetterOrNumber() || last.at(end) == u'_' || last.at(end) == u'-'))
        ++end;
    return last.left(end);
}

} // namespace

TStyleSheetRules::TStyleSheetRules(const QString &sheet)
{
    qsizetype start = 0;
    qsizetype i = 0;
    int depth = 0;
    qsizetype selectorEnd = -1;
    while (i < sheet.size()) {
        if (sheet.at(i) == u'/' && i + 1 < sheet.size() && sheet.at(i + 1) == u'*') {
            // An unclosed comment runs to the end of the sheet, so a rule still open there is not
            // stored.
            const qsizetype close = sheet.indexOf(QStringLiteral("*/"), i + 2);
            i = close < 0 ? sheet.size() : close + 2;
            if (depth == 0)
                start = i;
            continue;
        }
        if (sheet.at(i) == u'{') {
            // Only the outermost brace ends the selector.
            if (depth++ == 0)
                selectorEnd = i;
        } else if (sheet.at(i) == u'}' && depth > 0 && --depth == 0) {
            TRule rule;
            rule.Text = sheet.mid(start, i + 1 - start).trimmed();
            for (const QString &selector : sheet.mid(start, selectorEnd - start).split(QLatin1Char(',')))
                rule.Classes.append(StyledClass(selector));
            FRules.append(rule);
            start = i + 1;
        }
        ++i;
    }
}

QString TStyleSheetRules::For(const QSet<QString> &classNames) const
{
    QString sheet;
    for (const TRule &rule : FRules) {
        const bool mayMatch = std::any_of(rule.Classes.begin(), rule.Classes.end(), [&](const QString &name) {
            return name.isEmpty() || classNames.contains(name);
        });
        if (mayMatch) {
            sheet += rule.Text;
            sheet += QLatin1Char('\n');
        }
    }
    return sheet;
}
