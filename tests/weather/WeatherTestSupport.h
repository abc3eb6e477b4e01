#pragma once

#include "tests/support/Fixtures.h"
#include "weather/Json.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

#include <ctime>
#include <memory>

inline QString FixtureText(const QString &name)
{
    return QString::fromUtf8(ReadFixture(name));
}

inline std::unique_ptr<TJsonDocument> ParseFixture(const QString &name)
{
    auto document = TJsonDocument::Parse(FixtureText(name));
    if (!document)
        qFatal("fixture %s does not parse", qPrintable(name));
    return document;
}

// Joins lines with the readable text's CR LF line breaks.
inline QString CrLfLines(const QStringList &lines)
{
    return lines.join(QStringLiteral("\r\n"));
}

// Pins the C library's local zone for the rest of the test process.
inline void PinTimeZone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
}

// True for a POSIX rule such as "CET-1CEST,M3.5.0,M10.5.0/3", and for a zone database name
// such as "Europe/Madrid" when the database is installed.
inline bool ZoneInfoAvailable(const QByteArray &zone)
{
    if (zone.contains(',') || !zone.contains('/'))
        return true;
    return QFile::exists(QStringLiteral("/usr/share/zoneinfo/") + QString::fromLatin1(zone));
}
