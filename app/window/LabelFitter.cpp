#include "app/window/LabelFitter.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPicture>

namespace {

TLabelFitter::TKey SizeKey(const QLabel *label)
{
    TLabelFitter::TKey key;
    key.text = label->text();
    key.font = label->font();
    key.textFormat = int(label->textFormat());
    key.alignment = int(label->alignment());
    key.margin = label->margin();
    key.indent = label->indent();
    key.frameWidth = label->frameWidth();
    key.wordWrap = label->wordWrap();
    key.contentsMargins = label->contentsMargins();
    key.minimumSize = label->minimumSize();
    key.maximumSize = label->maximumSize();
    return key;
}

bool ShowsOnlyText(const QLabel *label)
{
    return !label->isWindow() && label->pixmap().isNull() && !label->movie() && label->picture().isNull();
}

} // namespace

void TLabelFitter::Fit(QLabel *label)
{
    // The style decides the font and margins, also for a label not shown yet.
    label->ensurePolished();
    if (!ShowsOnlyText(label) || label->text().size() > MaxRememberedTextLength) {
        label->adjustSize();
        return;
    }
    const TKey key = SizeKey(label);
    if (const auto known = FSizes.constFind(key); known != FSizes.constEnd()) {
        label->resize(*known);
        return;
    }
    label->adjustSize();
    if (FSizes.size() >= MaxRememberedSizes)
        FSizes.clear();
    FSizes.insert(key, label->size());
}

size_t qHash(const TLabelFitter::TKey &key, size_t seed) noexcept
{
    // The text and font tell most keys apart; the rest only has to be mixed in.
    return qHashMulti(seed, key.text, key.font, key.textFormat, key.alignment, key.margin, key.indent,
                      key.frameWidth, key.wordWrap, key.contentsMargins.left(), key.contentsMargins.top(),
                      key.contentsMargins.right(), key.contentsMargins.bottom(), key.minimumSize.width(),
                      key.minimumSize.height(), key.maximumSize.width(), key.maximumSize.height());
}

void TLabelFitter::SetText(QLabel *label, const QString &text)
{
    label->setText(text);
    Fit(label);
}

void TLabelFitter::SetOneLineText(QLabel *label, const QString &text, int maxWidth)
{
    // No character is narrower than a pixel or so: a text of many more characters than the
    // width has pixels is measured only as far as it can be shown.
    const qsizetype measured = 4 * qsizetype(std::max(maxWidth, 1));
    SetText(label, text.size() > measured ? text.left(measured) : text);
    if (text.size() <= measured && label->width() <= maxWidth) {
        if (!label->accessibleName().isEmpty())
            label->setAccessibleName(QString());
        return;
    }
    const QFontMetrics metrics(label->font());
    QString cut = metrics.elidedText(label->text(), Qt::ElideRight, maxWidth);
    if (text.size() > measured && !cut.endsWith(u'\u2026'))
        cut = metrics.elidedText(cut + u'\u2026' + u'\u2026', Qt::ElideRight, maxWidth);
    SetText(label, cut);
    label->setAccessibleName(text);
}
