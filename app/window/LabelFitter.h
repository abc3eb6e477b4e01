#pragma once

#include <QFont>
#include <QHash>
#include <QMargins>
#include <QSize>
#include <QString>

class QLabel;

// Sizes labels to their texts with the result QLabel::adjustSize gives, remembering the sizes
// measured before. Measuring a text means laying it out and shaping it, most of the cost of
// filling a label, and the hour frames show the same few texts (hours, days, temperatures,
// descriptions) again and again.
class TLabelFitter {
public:
    void Fit(QLabel *label);
    // The label's text, then its size.
    void SetText(QLabel *label, const QString &text);
    // A name or description from the network: cut with "…" where it would be wider than
    // `maxWidth`, the whole text then the label's accessible name.
    void SetOneLineText(QLabel *label, const QString &text, int maxWidth);

    // Everything a label's size for its text depends on, the text included.
    struct TKey {
        QString text;
        QFont font;
        int textFormat = 0;
        int alignment = 0;
        int margin = 0;
        int indent = 0;
        int frameWidth = 0;
        bool wordWrap = false;
        QMargins contentsMargins;
        QSize minimumSize;
        QSize maximumSize;

        friend bool operator==(const TKey &, const TKey &) = default;
    };

private:
    static constexpr qsizetype MaxRememberedSizes = 4096;
    // Longer texts than any label is meant to show are measured each time, not kept: what is
    // remembered stays within a few megabytes, whatever the service sends.
    static constexpr qsizetype MaxRememberedTextLength = 256;
    QHash<TKey, QSize> FSizes;
};

size_t qHash(const TLabelFitter::TKey &key, size_t seed = 0) noexcept;
