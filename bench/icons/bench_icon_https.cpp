// First display of eight condition icons over HTTPS: the program gives every download a client of
// its own (TIconCache::Load into an empty folder); against it, the same eight GETs over one reused
// THttpClient. The server is a small TLS server on 127.0.0.1 with a certificate made at start,
// keeping connections alive like the image server does; each run gets a new server, so nothing
// (connection, TLS session) carries over from one run to the next.
#include "bench/icons/BenchFigures.h"
#include "service/IconCache.h"
#include "tests/support/WeatherIcons.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Both the loop that fills the server's files in main and the per-icon figure (median / 8) use a
// literal 8, so a code added or removed here must be matched there.
const char *const Codes[] = {"01d", "02d", "03d", "04d", "09d", "10d", "11d", "13d"};

// RSA 2048 key and a one-day self-signed certificate for IP 127.0.0.1.
struct TCertificate {
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;

    TCertificate()
    {
        key = EVP_RSA_gen(2048);
        cert = X509_new();
        // The field counts from zero, so 2 means X.509 version 3, the version that has extensions
        // such as the one added below.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 60 * 60);
        X509_set_pubkey(cert, key);
        X509_NAME *name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same name and the key signs its own certificate, so the PEM
        // text of this one certificate can also serve as the client's CA file.
        X509_set_issuer_name(cert, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
        // The client connects to an IP address, which is matched against an IP entry in this
        // extension; a DNS entry would not do.
        X509_EXTENSION *san = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
        X509_add_ext(cert, san, -1);
        X509_EXTENSION_free(san);
        // Signing comes last because the signature covers the fields and extensions set above.
        X509_sign(cert, key, EVP_sha256());
    }
    ~TCertificate()
    {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    QByteArray Pem() const
    {
        BIO *bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, cert);
        char *data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        // Copied out here, since data points into the BIO's own memory, which BIO_free releases.
        QByteArray pem(data, static_cast<qsizetype>(size));
        BIO_free(bio);
        return pem;
    }
};

// HTTP/1.1 over TLS with keep-alive, one thread per connection; counts what it sees.
class TTlsIconServer {
public:
    TTlsIconServer(const TCertificate &certificate, const std::map<std::string, QByteArray> &files) : FFiles(files)
    {
        FContext = SSL_CTX_new(TLS_server_method()); // a context of its own: no ticket of another run fits
        SSL_CTX_use_certificate(FContext, certificate.cert);
        SSL_CTX_use_PrivateKey(FContext, certificate.key);
        FListen = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0 from the zero initialisation, so the system picks a free one;
        // getsockname below reads back which.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(FListen, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(FListen, 64) != 0) {
            std::perror("bind/listen");
            std::exit(1);
        }
        socklen_t length = sizeof address;
        ::getsockname(FListen, reinterpret_cast<sockaddr *>(&address), &length);
        FPort = ntohs(address.sin_port);
        if (::pipe(FWake) != 0)
            std::exit(1);
        FAcceptor = std::thread([this] { AcceptLoop(); });
    }

    // Stops in a fixed order: first the accepting thread, so that no connection is added any more,
    // then the connection threads, and only then are the listening socket, the pipe and the TLS
    // context released.
    ~TTlsIconServer()
    {
        // Set before the byte is written, so that the thread woken by the byte already finds the
        // flag true.
        FStopping = true;
        [[maybe_unused]] const ssize_t written = ::write(FWake[1], "x", 1);
        FAcceptor.join();
        {
            // shutdown makes a blocked SSL_read return, which ends Serve; closing stays with
            // Serve. The lock is given up before the joins, because each Serve needs it to take
            // its descriptor out of FOpen.
            const std::lock_guard lock(FMutex);
            for (const int fd : FOpen)
                ::shutdown(fd, SHUT_RDWR);
        }
        for (std::thread &connection : FConnections)
            connection.join();
        ::close(FListen);
        ::close(FWake[0]);
        ::close(FWake[1]);
        SSL_CTX_free(FContext);
    }

    quint16 Port() const { return FPort; }
    int Connections() const { return FConnectionCount; }
    int Resumed() const { return FResumedCount; }
    int Requests() const { return FRequestCount; }

private:
    void AcceptLoop()
    {
        // poll waits without a time limit for a client or the wake byte. The byte is never read,
        // as the loop ends once FStopping is seen.
        for (;;) {
            pollfd fds[2] = {{FListen, POLLIN, 0}, {FWake[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0)
                continue;
            if (FStopping)
                return;
            const int fd = ::accept(FListen, nullptr, nullptr);
            if (fd < 0)
                continue;
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            {
                // Entered before its thread exists, so that Serve's erase cannot come before the
                // insert.
                const std::lock_guard lock(FMutex);
                FOpen.insert(fd);
            }
            ++FConnectionCount;
            // Only this thread touches FConnections until the destructor has joined it, so no lock
            // is needed. Ended threads stay in the vector until then.
            FConnections.emplace_back([this, fd] { Serve(fd); });
        }
    }

    void Serve(int fd)
    {
        SSL *ssl = SSL_new(FContext);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            if (SSL_session_reused(ssl))
                ++FResumedCount;
            // Bytes received but not yet handled: one read may bring part of a request head or
            // more than one head, so what follows the blank line is kept for the next turn.
            std::string pending;
            char buffer[16384];
            for (;;) {
                const std::size_t end = pending.find("\r\n\r\n");
                if (end == std::string::npos) {
                    const int got = SSL_read(ssl, buffer, sizeof buffer);
                    if (got <= 0)
                        break;
                    pending.append(buffer, static_cast<std::size_t>(got));
                    continue;
                }
                const std::string head = pending.substr(0, end);
                pending.erase(0, end + 4);
                ++FRequestCount;
                const std::size_t space = head.find(' ');
                // For "GET /img/w/01d.png HTTP/1.1" the spaces are at 3 and 18, so 18 - 3 - 1 = 14
                // characters from position 4 give /img/w/01d.png, the key in FFiles.
                const std::string target = head.substr(space + 1, head.find(' ', space + 1) - space - 1);
                const auto file = FFiles.find(target);
                std::string answer;
                if (file != FFiles.end()) {
                    // The connection stays open after the answer, so Content-Length is what tells
                    // the client where the image ends.
                    answer = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
                             + std::to_string(file->second.size()) + "\r\n\r\n"
                             + std::string(file->second.constData(), static_cast<std::size_t>(file->second.size()));
                } else {
                    answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
                }
                if (SSL_write(ssl, answer.data(), static_cast<int>(answer.size())) <= 0)
                    break;
            }
        }
        // This does not close fd, because SSL_set_fd leaves the descriptor to its owner.
        SSL_free(ssl);
        {
            // Taken out before close: once closed, the number can be given to a new connection,
            // and a late erase would remove that one's entry.
            const std::lock_guard lock(FMutex);
            FOpen.erase(fd);
        }
        ::close(fd);
    }

    // Not changed after construction, so the connection threads read it without a lock.
    std::map<std::string, QByteArray> FFiles;
    SSL_CTX *FContext = nullptr;
    int FListen = -1;
    int FWake[2] = {-1, -1};
    quint16 FPort = 0;
    std::atomic<bool> FStopping{false};
    std::thread FAcceptor;
    std::vector<std::thread> FConnections;
    std::mutex FMutex;
    std::set<int> FOpen;
    std::atomic<int> FConnectionCount{0};
    std::atomic<int> FResumedCount{0};
    std::atomic<int> FRequestCount{0};
};

struct TRunResult {
    double ms = 0;
    int connections = 0;
    int resumed = 0;
    bool ok = true;
};

// The first two differ by what TIconCache::Load does besides the download, the last two by what
// making a client and connecting anew costs.
enum class TWay {
    FreshClientPerIcon,
    FreshClientGetOnly,
    OneReusedClient
};

TRunResult RunOnce(TWay way, const TCertificate &certificate, const std::map<std::string, QByteArray> &files,
                   const QString &caFile)
{
    TTlsIconServer server(certificate, files);
    TServiceSettings settings;
    settings.iconBaseAddress = QStringLiteral("https://127.0.0.1:%1").arg(server.Port());
    settings.caFile = caFile;
    // A new empty folder each time, so that no icon is found from an earlier run.
    QTemporaryDir folder;
    const TIconCache cache(folder.filePath(QStringLiteral("Temporal")), settings);
    const THttpClientOptions options = THttpClientOptions::ForIconDownload(settings);

    TRunResult result;
    // The clock starts after the server, folder and options are ready and is read before the
    // server shuts down, so neither is in the figure.
    const auto start = TBenchClock::now();
    try {
        switch (way) {
        case TWay::FreshClientPerIcon:
            for (const char *code : Codes)
                result.ok &= cache.Load(QString::fromLatin1(code)).width() == 50;
            break;
        case TWay::FreshClientGetOnly:
            for (const char *code : Codes) {
                THttpClient client(options);
                result.ok &= client.GetAnswer(cache.IconAddress(QString::fromLatin1(code))).status == 200;
            }
            break;
        case TWay::OneReusedClient: {
            THttpClient client(options);
            for (const char *code : Codes)
                result.ok &= client.GetAnswer(cache.IconAddress(QString::fromLatin1(code))).status == 200;
            break;
        }
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "run failed: %s\n", error.what());
        result.ok = false;
    }
    result.ms = MillisecondsSince(start);
    result.connections = server.Connections();
    result.resumed = server.Resumed();
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    std::signal(SIGPIPE, SIG_IGN); // the server's TLS layer may still write to a connection it is shutting down
    // An argument that is no number gives 0 from toInt and so, like 1 or 2, becomes 3 runs.
    const int runs = argc > 1 ? std::max(3, QByteArray(argv[1]).toInt()) : 21;

    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    const TCertificate certificate;
    const QByteArray pem = certificate.Pem();
    std::map<std::string, QByteArray> files;
    // The keys must equal the path that cache.IconAddress asks for, as Serve looks the target up
    // unchanged and answers 404 otherwise.
    for (int i = 0; i < 8; ++i)
        files["/img/w/" + std::string(Codes[i]) + ".png"] = WeatherIcons::DrawPng(QString::fromLatin1(Codes[i]));

    // Two ways to trust the test certificate: on its own, and added to the system's bundle, which
    // costs what the system bundle costs to load.
    struct TTrust {
        const char *name;
        QString file;
    };
    std::vector<TTrust> trusts;
    const QString own = work.filePath(QStringLiteral("test-ca.pem"));
    QFile ownFile(own);
    if (!ownFile.open(QIODevice::WriteOnly) || ownFile.write(pem) != pem.size())
        return 1;
    ownFile.close();
    trusts.push_back({"test certificate only", own});
    QFile system(QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
    if (system.open(QIODevice::ReadOnly)) {
        const QString bundle = work.filePath(QStringLiteral("bundle-ca.pem"));
        QFile bundleFile(bundle);
        // The line break keeps the certificate's BEGIN line on a line of its own if the bundle
        // does not end with one.
        const QByteArray bytes = system.readAll() + '\n' + pem;
        if (bundleFile.open(QIODevice::WriteOnly) && bundleFile.write(bytes) == bytes.size()) {
            bundleFile.close();
            trusts.push_back({"system bundle + test certificate", bundle});
        }
    }

    // Same order as wayNames; the ratios printed at the end rely on index 0, 1 and 2 meaning these
    // ways.
    const TWay ways[] = {TWay::FreshClientPerIcon, TWay::FreshClientGetOnly, TWay::OneReusedClient};
    const char *const wayNames[] = {"8 first displays, a client each (TIconCache::Load)",
                                    "8 GETs, a fresh THttpClient each", "8 GETs over one reused THttpClient"};
    std::printf("First display of 8 icons over HTTPS from 127.0.0.1 (TLS server with keep-alive, new server per run)\n");
    std::printf("%d runs per row, ways alternating; times of the whole batch of 8\n\n", runs);
    bool allOk = true;
    for (const TTrust &trust : trusts) {
        std::vector<double> times[3];
        TRunResult last[3];
        for (int way = 0; way < 3; ++way) // one warm-up each: code pages, libcurl and OpenSSL set-up
            RunOnce(ways[way], certificate, files, trust.file);
        for (int run = 0; run < runs; ++run) {
            for (int step = 0; step < 3; ++step) {
                // Even runs go 0, 1, 2 and odd runs 2, 1, 0, so that a slow drift of the machine
                // weighs on the first and last way alike.
                const int way = (run % 2 == 0) ? step : 2 - step; // alternate the order
                // Only the last run's counts are kept, so the conns and resumed columns show one
                // run while the times are over all of them.
                last[way] = RunOnce(ways[way], certificate, files, trust.file);
                allOk &= last[way].ok;
                times[way].push_back(last[way].ms);
            }
        }
        std::printf("CA file: %s\n", trust.name);
        std::printf("  %-52s %10s %10s %10s %8s %8s %8s\n", "way", "median ms", "p10 ms", "p90 ms", "per icon", "conns", "resumed");
        TFigures figures[3];
        for (int way = 0; way < 3; ++way) {
            figures[way] = TFigures::Of(times[way]);
            std::printf("  %-52s %10.2f %10.2f %10.2f %8.2f %8d %8d\n", wayNames[way], figures[way].median,
                        figures[way].p10, figures[way].p90, figures[way].median / 8, last[way].connections,
                        last[way].resumed);
        }
        std::printf("  ratio first displays / reused client: %.2fx (goal: at most 2x)\n", figures[0].median / figures[2].median);
        std::printf("  ratio fresh clients GET only / reused client: %.2fx\n\n", figures[1].median / figures[2].median);
    }
    if (!allOk)
        std::printf("SOME RUNS FAILED: the figures above are not to be trusted\n");
    return allOk ? 0 : 1;
}
