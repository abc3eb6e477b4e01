#pragma once

#include <QStringList>

// What the city list shows: its rows, and whether its empty area says that a search found no
// city to show.
struct TCityListView {
    QStringList cities;
    bool notice = false;

    friend bool operator==(const TCityListView &, const TCityListView &) = default;
};
