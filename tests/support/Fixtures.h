#pragma once

// The recorded answers of tests/fixtures, and the one way the tests change them.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>

// A service key of the right form that no service knows.
inline const QString FakeKey = QStringLiteral("0123456789abcdef0123456789abcdef");

// Contents of a fixture file; stops the test program when there is none.
QByteArray ReadFixture(const QString &name);
// A fixture's root object.
QJsonObject FixtureObject(const QString &name);

// A change of a JSON answer's root object, or of an object inside it.
using TJsonChange = std::function<void(QJsonObject &)>;

// `answer` (a JSON object) with `change` made to it, compact.
QByteArray Changed(const QByteArray &answer, const TJsonChange &change);
QByteArray ChangedFixture(const QString &name, const TJsonChange &change);

// Changes that make up others.
TJsonChange Set(const QString &name, const QJsonValue &value);
TJsonChange Remove(const QString &name);
// Makes `change` to the object member `name`.
TJsonChange Inner(const QString &name, const TJsonChange &change);
// Makes `change` to element `index`, an object, of the list member `name`.
TJsonChange Element(const QString &name, int index, const TJsonChange &change);
// A forecast of `count` steps: step i is the answer's step i (round again past its last),
// changed by `change`; "cnt" says how many.
TJsonChange Steps(int count, const std::function<void(int index, QJsonObject &step)> &change);

// `answer` with the one occurrence of `from` replaced by `to`; stops the test program when
// `from` does not occur exactly once, so that no row silently tests the unchanged answer.
QByteArray Replaced(const QByteArray &answer, const QByteArray &from, const QByteArray &to);
