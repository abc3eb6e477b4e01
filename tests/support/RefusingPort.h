#pragma once

#include <QString>

// A port on 127.0.0.1 that is bound but never listens: connecting to it is refused, and no other
// program can take it while the holder lives.
class TRefusingPort {
public:
    TRefusingPort();
    ~TRefusingPort();
    TRefusingPort(const TRefusingPort &) = delete;
    TRefusingPort &operator=(const TRefusingPort &) = delete;

    quint16 Port() const { return FPort; }
    QString BaseUrl() const; // "http://127.0.0.1:<port>"

private:
    int FSocket = -1;
    quint16 FPort = 0;
};
