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
