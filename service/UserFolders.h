#pragma once

#include <QString>

// The program's folders among the user's, by the XDG base directory rules. The base is the
// variable when it holds an absolute path, else the folder under HOME when HOME is an absolute
// path; a relative value counts as unset, since it would make the place depend on the folder the
// program was started from. The program's folder is the base followed by the organization and
// application names, as QStandardPaths builds it; empty when there is no base.
QString UserConfigFolder(); // in XDG_CONFIG_HOME, else in $HOME/.config
QString UserCacheFolder();  // in XDG_CACHE_HOME, else in $HOME/.cache
