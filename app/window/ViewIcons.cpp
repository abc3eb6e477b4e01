/*
 * Looks pictures up by code, loading on a miss; a throwing load stores nothing.
 */
#include "app/window/ViewIcons.h"

#include "service/IconCache.h"

QPixmap TViewIcons::Picture(const QString &code)
{
    auto icon = FPictures.constFind(code);
    if (icon == FPictures.constEnd())
        icon = FPictures.insert(code, QPixmap::fromImage(FCache.Load(code)));
    return *icon;
}
