#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QtGlobal>

// Environment variables set for as long as it lives, and put back as they were after;
// TScopedEnvironment::Unset as a value removes the variable.
class TScopedEnvironment {
public:
    static inline const QByteArray Unset = "<unset>";

    explicit TScopedEnvironment(const QList<QPair<const char *, QByteArray>> &values)
    {
        for (const auto &[name, value] : values) {
            FBefore.append({name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : Unset});
            Set(name, value);
        }
    }
    ~TScopedEnvironment()
    {
        for (auto entry = FBefore.crbegin(); entry != FBefore.crend(); ++entry)
            Set(entry->first, entry->second);
    }
    TScopedEnvironment(const TScopedEnvironment &) = delete;
    TScopedEnvironment &operator=(const TScopedEnvironment &) = delete;

private:
    static void Set(const char *name, const QByteArray &value)
    {
        if (value == Unset)
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    QList<QPair<const char *, QByteArray>> FBefore;
};
