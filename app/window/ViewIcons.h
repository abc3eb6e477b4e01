#pragma once

#include <QHash>
#include <QPixmap>
#include <QString>

class TIconCache;

// The icon pictures of the view being filled: each code loaded from the icon cache once, its
// picture shared by every control of the view that shows it.
class TViewIcons {
public:
    explicit TViewIcons(const TIconCache &cache) : FCache(cache) {}

    // The picture of `code`, loaded when first asked for; the cache's failure passes out.
    QPixmap Picture(const QString &code);
    // The view is filled: the next one loads its pictures again.
    void Clear() { FPictures.clear(); }

private:
    const TIconCache &FCache;
    QHash<QString, QPixmap> FPictures;
};
