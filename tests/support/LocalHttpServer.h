#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

// The core of the small HTTP/1.1 servers on 127.0.0.1 that the tests, the benchmarks and the
// sample service run: it listens, accepts, reads and writes on one thread driven by poll(2),
// every socket non-blocking and TCP_NODELAY (an answer written in one piece is never held back
// for a delayed acknowledgement). What a request gets is the subclass's: Serve() takes the
// requests of a connection as they arrive and sends, holds back or closes.
class TLocalHttpServer {
public:
    using TClock = std::chrono::steady_clock;

    // How a connection ends once the bytes sent so far are out.
    enum class TEnd {
        KeepOpen,
        // Our side shut down and what the client still sends dropped until it closes: the client
        // sees a clean end of stream instead of a reset for bytes it sent that were never read.
        HalfClose,
        Close,
    };

    struct TConnection {
        virtual ~TConnection() = default;
        int fd = -1;
        QByteArray input; // what has arrived and was not taken yet
        // What is being sent, piece by piece (shared, not copied); all that the socket takes goes
        // in one write.
        QList<QByteArray> output;
        qsizetype sent = 0; // how much of the first piece the socket has taken
        TEnd end = TEnd::KeepOpen;
        bool draining = false;   // half-closed: reading until the client closes
        bool dropsInput = false; // what arrives is read and dropped
        qint64 received = 0;     // bytes read from the client so far, dropped ones too
    };

    TLocalHttpServer(const TLocalHttpServer &) = delete;
    TLocalHttpServer &operator=(const TLocalHttpServer &) = delete;

    // Binds 127.0.0.1:port (0: a free port the system picks); false when it cannot, with the
    // system's reason in `error`.
    bool Listen(quint16 port = 0, QString *error = nullptr);
    quint16 Port() const { return FPort; }
    QString BaseUrl() const; // "http://127.0.0.1:<port>"

    // Serves on the calling thread until Stop(); false when poll(2) failed.
    bool Run();
    // Serves on a thread of its own until StopThread() or the server's end.
    void StartThread();
    // Ends Run(): from any thread, and from a signal handler.
    void Stop();
    // Gives every connection a turn at once: from any thread.
    void Wake();

protected:
    TLocalHttpServer();
    virtual ~TLocalHttpServer();
    // Stops and joins the thread of StartThread(); a subclass calls it in its destructor, before
    // what Serve() uses goes.
    void StopThread();

    // A connection's turn, on the serving thread: whenever data came or could be sent, at the time
    // NextTurn() asked for, and after Wake(). Takes requests (TakeRequest) and answers (Send);
    // false ends the connection at once.
    virtual bool Serve(TConnection &connection) = 0;
    // The moment the connection wants a turn of its own, data or none.
    virtual std::optional<TClock::time_point> NextTurn(const TConnection &) const { return std::nullopt; }
    // A connection of the subclass's own kind, for state of its own.
    virtual std::unique_ptr<TConnection> NewConnection() { return std::make_unique<TConnection>(); }
    virtual void OnAccepted() {}

    // The head of the next complete request (its Content-Length body read and dropped), taken out
    // of the connection's input; nullopt while it has not all arrived.
    static std::optional<QByteArray> TakeRequest(TConnection &connection);
    // Queues `pieces` and sends what the socket takes now; the connection then ends as `end` says
    // once everything is out. False when the connection is to be closed now.
    static bool Send(TConnection &connection, const QList<QByteArray> &pieces, TEnd end = TEnd::KeepOpen);
    // Makes the connection's close a reset (TCP RST) rather than an orderly end.
    static void Abort(TConnection &connection);

private:
    void Accept();
    static bool Read(TConnection &connection);
    static bool Flush(TConnection &connection);
    void Signal(char signal);

    int FListenFd = -1;
    int FWakeRead = -1;
    int FWakeWrite = -1;
    quint16 FPort = 0;
    std::vector<std::unique_ptr<TConnection>> FConnections;
    std::thread FThread;
};

// The first line of a request head, without its line break.
QByteArray RequestLine(const QByteArray &head);
// The value of the first header of that name (any letter case) in a request head; empty when none.
QByteArray HeaderValue(const QByteArray &head, const QByteArray &name);
