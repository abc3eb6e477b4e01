#pragma once

#include <QString>
#include <exception>

// Base of every failure the program reports to the user: the message is ready to show.
class EBrisoraError : public std::exception {
public:
    explicit EBrisoraError(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}
    const QString &Message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// A value that cannot be converted to the kind a reader asks for.
class EConvertError : public EBrisoraError {
public:
    using EBrisoraError::EBrisoraError;
};

// A member that a read needs is absent, or what holds it is not an object: the answer has no
// such data, as opposed to a value that is there but cannot be converted.
class EMissingValue : public EConvertError {
public:
    using EConvertError::EConvertError;
};

// A clock reading that the computer's time zone skips (the hour at the start of summer time)
// has no local time: the answer is fine, the computer cannot show that moment.
class ENoLocalTime : public EConvertError {
public:
    using EConvertError::EConvertError;
};
