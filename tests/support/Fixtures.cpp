/*
 * Loads recorded JSON answers and makes altered copies of them. A change is a function that edits
 * an object in place: Set and Remove act directly, Inner and Element carry another change deeper,
 * and Changed parses an answer, runs a change on its root and writes it out again. Replaced works
 * on the raw bytes, so the rest of the answer keeps its spelling.
 */
#include "tests/support/Fixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

QByteArray ReadFixture(const QString &name)
{
    const QString path = QStringLiteral(BRISORA_FIXTURES_DIR "/") + name;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("ReadFixture: cannot read fixture %s: %s", qPrintable(path), qPrintable(file.errorString()));
    return file.readAll();
}

QJsonObject FixtureObject(const QString &name)
{
    return QJsonDocument::fromJson(ReadFixture(name)).object();
}

QByteArray Changed(const QByteArray &answer, const TJsonChange &change)
{
    // Bytes that are not a JSON object give an empty one, and the change then starts from that.
    QJsonObject root = QJsonDocument::fromJson(answer).object();
    change(root);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

QByteArray ChangedFixture(const QString &name, const TJsonChange &change)
{
    return Changed(ReadFixture(name), change);
}

TJsonChange Set(const QString &name, const QJsonValue &value)
{
    // Captured by value, since the change runs after Set has returned and its arguments may be
    // gone.
    return [=](QJsonObject &object) { object.insert(name, value); };
}

TJsonChange Remove(const QString &name)
{
    return [=](QJsonObject &object) { object.remove(name); };
}

TJsonChange Inner(const QString &name, const TJsonChange &change)
{
    return [=](QJsonObject &object) {
        // toObject() gives a copy, so the result has to be inserted again; a missing member starts
        // empty and is created.
        QJsonObject inner = object.value(name).toObject();
        change(inner);
        object.insert(name, inner);
    };
}

TJsonChange Element(const QString &name, int index, const TJsonChange &change)
{
    return [=](QJsonObject &object) {
        QJsonArray list = object.value(name).toArray();
        QJsonObject element = list.at(index).toObject();
        change(element);
        list.replace(index, element);
        object.insert(name, list);
    };
}

TJsonChange Steps(int count, const std::function<void(int index, QJsonObject &step)> &change)
{
    return [=](QJsonObject &answer) {
        const QJsonArray recorded = answer.value(QStringLiteral("list")).toArray();
        QJsonArray steps;
        for (int i = 0; i < count; ++i) {
            // With 40 recorded steps, step 41 is made from recorded step 1. The list must not be
            // empty, as its size is the divisor.
            QJsonObject step = recorded.at(i % recorded.size()).toObject();
            change(i, step);
            steps.append(step);
        }
        answer.insert(QStringLiteral("list"), steps);
        answer.insert(QStringLiteral("cnt"), count);
    };
}

QByteArray Replaced(const QByteArray &answer, const QByteArray &from, const QByteArray &to)
{
    const qsizetype at = answer.indexOf(from);
    // Searching on from the next byte counts overlapping occurrences too: "aa" in "aaa" stops the
    // program.
    if (at < 0 || answer.indexOf(from, at + 1) >= 0)
        qFatal("Replaced: \"%s\" does not occur exactly once in the answer", from.constData());
    QByteArray result = answer;
    return result.replace(at, from.size(), to);
}
