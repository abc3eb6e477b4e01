/*
 * Checks how a failed libcurl transfer is explained to the user, without opening a connection. One
 * table drives TransferOsError, which decides whether the system error number found on the handle
 * belongs to this failure. The other drives TransferFailureMessage, which turns a curl code and
 * the facts of the transfer into the text shown. For both, the slot ending in _data fills the rows
 * and Qt Test then runs the slot of the same name once per row.
 */
#include "service/TransferFailure.h"

#include <QTest>

#include <cerrno>
#include <cstring>

// QTest keeps table cells as QVariant, so both types need a metatype declaration, at global scope
// and ahead of the addColumn and QFETCH calls that use them.
Q_DECLARE_METATYPE(CURLcode)
Q_DECLARE_METATYPE(TTransferFacts)

namespace {

// Copies the text at once, because strerror may return a buffer that its next call overwrites, and
// building the rows calls it repeatedly.
QByteArray Description(int error)
{
    return QByteArray(std::strerror(error));
}

// Builds the expected text from the platform's own number and wording, so the rows hold wherever
// the errno values differ. On Linux ECONNRESET gives "Socket Error # 104", a line break and the
// system's description.
QString SocketError(int error)
{
    return QStringLiteral("Socket Error # %1\n%2").arg(error).arg(QString::fromLocal8Bit(Description(error)));
}

// Starts from default facts and lets a row change just those it is about. The parameter is a plain
// function pointer, so the lambdas passed here can't capture anything.
TTransferFacts Facts(void (*change)(TTransferFacts &) = nullptr)
{
    TTransferFacts facts;
    // Set for all rows, so a row that expects another message also proves that libcurl's text
    // doesn't take its place.
    facts.libcurlText = QStringLiteral("libcurl's text");
    if (change)
        change(facts);
    return facts;
}

} // namespace

class TestTransferFailure : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a test with its table by the _data suffix, so the two names must be changed
    // together.
    void osErrorCountsOnlyWhenThisTransferSetIt_data();
    void osErrorCountsOnlyWhenThisTransferSetIt();
    void messageOfEachFailure_data();
    void messageOfEachFailure();
};

// The rows expect a failed connect to keep its number whatever the text says. For the other codes
// the number counts when the failure text carries the description of that same error; otherwise
// the result is 0.
void TestTransferFailure::osErrorCountsOnlyWhenThisTransferSetIt_data()
{
    QTest::addColumn<CURLcode>("code");
    // QTest checks cell types at run time, hence long(...) and 0L: a bare 0 would be an int and
    // stop the test. Likewise a bare literal would enter the row as a QString, so the texts are
    // wrapped in QByteArray.
    QTest::addColumn<long>("handleOsError");
    QTest::addColumn<QByteArray>("failureText");
    QTest::addColumn<long>("expected");

    QTest::newRow("refused connect") << CURLE_COULDNT_CONNECT << long(ECONNREFUSED)
                                     << QByteArray("Failed to connect to 127.0.0.1 port 1 after 0 ms: Couldn't connect to server")
                                     << long(ECONNREFUSED);
    QTest::newRow("connect with no system error") << CURLE_COULDNT_CONNECT << 0L << QByteArray("Failed to connect") << 0L;
    QTest::newRow("reset while receiving") << CURLE_RECV_ERROR << long(ECONNRESET)
                                           << "Recv failure: " + Description(ECONNRESET) << long(ECONNRESET);
    QTest::newRow("broken pipe while sending") << CURLE_SEND_ERROR << long(EPIPE) << "Send failure: " + Description(EPIPE)
                                               << long(EPIPE);
    // The handle still holds ECONNRESET from before, but the text speaks of a malformed chunk, so
    // the number must not be reported.
    QTest::newRow("broken chunk after an earlier reset")
        << CURLE_RECV_ERROR << long(ECONNRESET) << QByteArray("Illegal or missing hexadecimal sequence in chunked-encoding")
        << 0L;
    // Number and text disagree here: EPIPE on the handle, a reset in the text. The answer is 0
    // rather than either of the two errors.
    QTest::newRow("reset whose value a later send replaced")
        << CURLE_RECV_ERROR << long(EPIPE) << "Recv failure: " + Description(ECONNRESET) << 0L;
    QTest::newRow("empty reply after an earlier refusal") << CURLE_GOT_NOTHING << long(ECONNREFUSED)
                                                          << QByteArray("Empty reply from server") << 0L;
    QTest::newRow("cut body after an earlier reset")
        << CURLE_PARTIAL_FILE << long(ECONNRESET) << QByteArray("transfer closed with 97 bytes remaining to read") << 0L;
    QTest::newRow("reset in the TLS handshake") << CURLE_SSL_CONNECT_ERROR << long(ECONNRESET)
                                                << "Recv failure: " + Description(ECONNRESET) << long(ECONNRESET);
    // An empty text describes no error, so nothing ties the number to this transfer.
    QTest::newRow("no text at all") << CURLE_RECV_ERROR << long(ECONNRESET) << QByteArray() << 0L;
}

void TestTransferFailure::osErrorCountsOnlyWhenThisTransferSetIt()
{
    QFETCH(CURLcode, code);
    QFETCH(long, handleOsError);
    QFETCH(QByteArray, failureText);
    QFETCH(long, expected);
    QCOMPARE(TransferOsError(code, handleOsError, failureText), expected);
}

// Several rows share a curl code and differ in one fact, which shows what that fact decides.
// Others set two facts at once to fix which one wins.
void TestTransferFailure::messageOfEachFailure_data()
{
    QTest::addColumn<CURLcode>("code");
    QTest::addColumn<TTransferFacts>("facts");
    QTest::addColumn<QString>("expected");

    QTest::newRow("refused") << CURLE_COULDNT_CONNECT << Facts([](TTransferFacts &f) { f.osError = ECONNREFUSED; })
                             << SocketError(ECONNREFUSED);
    QTest::newRow("reset") << CURLE_RECV_ERROR
                           << Facts([](TTransferFacts &f) { f.connected = true; f.osError = ECONNRESET; })
                           << SocketError(ECONNRESET);
    // The number and wording are literals here, not SocketError, because no osError is set: the
    // message is the same on all platforms.
    QTest::newRow("name not found") << CURLE_COULDNT_RESOLVE_HOST << Facts()
                                    << QStringLiteral("Socket Error # 11001\nHost not found.");
    QTest::newRow("empty reply") << CURLE_GOT_NOTHING << Facts([](TTransferFacts &f) { f.connected = true; })
                                 << QStringLiteral("El servidor cerró la conexión sin responder.");
    QTest::newRow("cut body") << CURLE_PARTIAL_FILE
                              << Facts([](TTransferFacts &f) { f.connected = true; f.gotStatusLine = true; f.bodyBytes = 3; })
                              << QStringLiteral("La conexión se cortó antes de recibir la respuesta completa.");
    // With no system error to name, a receive error reads like a cut body instead of showing
    // "Socket Error # 0".
    QTest::newRow("receive error of no system error") << CURLE_RECV_ERROR << Facts([](TTransferFacts &f) { f.connected = true; })
                                                      << QStringLiteral("La conexión se cortó antes de recibir la respuesta completa.");
    // For a time-out, connected makes the difference: unset, the connection limit is blamed; set,
    // as in the next row, the general text with libcurl's words is used.
    QTest::newRow("no connection in time") << CURLE_OPERATION_TIMEDOUT << Facts()
                                           << QStringLiteral("No se pudo conectar con el servidor en 15 s.");
    QTest::newRow("time out once connected") << CURLE_OPERATION_TIMEDOUT << Facts([](TTransferFacts &f) { f.connected = true; })
                                             << QStringLiteral("Fallo de la conexión: libcurl's text");
    QTest::newRow("silent server") << CURLE_ABORTED_BY_CALLBACK
                                   << Facts([](TTransferFacts &f) { f.connected = true; f.stalled = true; })
                                   << QStringLiteral("El servidor dejó de responder durante 30 s.");
    QTest::newRow("whole answer not in time") << CURLE_ABORTED_BY_CALLBACK
                                              << Facts([](TTransferFacts &f) { f.connected = true; f.overdue = true; })
                                              << QStringLiteral("La respuesta no lleg\u00F3 completa en 60 s.");
    // Same code and same lack of a connection as "no connection in time", yet overdue takes
    // precedence and the 60 s text is expected.
    QTest::newRow("whole answer not in time, still connecting")
        << CURLE_OPERATION_TIMEDOUT << Facts([](TTransferFacts &f) { f.overdue = true; })
        << QStringLiteral("La respuesta no lleg\u00F3 completa en 60 s.");
    // The client's own reason for stopping must win over the socket error, although osError is set
    // as well.
    QTest::newRow("too many interim answers, before a system error")
        << CURLE_WRITE_ERROR
        << Facts([](TTransferFacts &f) { f.connected = true; f.tooManyInterimAnswers = true; f.osError = ECONNRESET; })
        << QStringLiteral("El servidor envi\u00F3 m\u00E1s de 16 respuestas provisionales (1xx) sin llegar a responder.");
    QTest::newRow("lengths that disagree")
        << CURLE_WRITE_ERROR << Facts([](TTransferFacts &f) { f.connected = true; f.conflictingLengths = true; })
        << QStringLiteral("La respuesta declara dos longitudes distintas (Content-Length).");
    QTest::newRow("answer too large, before a system error")
        << CURLE_WRITE_ERROR << Facts([](TTransferFacts &f) { f.tooLarge = true; f.osError = ECONNRESET; })
        << QStringLiteral("La respuesta supera el tamaño máximo de 32 MiB.");
    QTest::newRow("headers too large") << CURLE_WRITE_ERROR << Facts([](TTransferFacts &f) { f.headerTooLarge = true; })
                                       << QStringLiteral("Las cabeceras de la respuesta son demasiado grandes.");
    // Out of memory after the status line but before any body byte is put down to the headers.
    // Once body bytes have come, as in the next row with 10, the message has to leave both causes
    // open.
    QTest::newRow("libcurl's header line limit")
        << CURLE_OUT_OF_MEMORY << Facts([](TTransferFacts &f) { f.gotStatusLine = true; })
        << QStringLiteral("Las cabeceras de la respuesta son demasiado grandes.");
    QTest::newRow("out of memory in the body")
        << CURLE_OUT_OF_MEMORY << Facts([](TTransferFacts &f) { f.gotStatusLine = true; f.bodyBytes = 10; })
        << QStringLiteral("La respuesta no cabe en memoria o sus cabeceras son demasiado grandes.");
    // verifyResult selects the reason: 10 gives the expired text, while the next row leaves it at
    // its default and gets the one about another host.
    QTest::newRow("expired certificate") << CURLE_PEER_FAILED_VERIFICATION
                                         << Facts([](TTransferFacts &f) { f.connected = true; f.verifyResult = 10; })
                                         << QStringLiteral("No se pudo verificar el certificado del servidor: ha caducado.");
    QTest::newRow("certificate of another host") << CURLE_PEER_FAILED_VERIFICATION << Facts()
                                                 << QStringLiteral("No se pudo verificar el certificado del servidor: no es de este servidor.");
    // The same code has two meanings, told apart by connected: after connecting, the answer was
    // not HTTP; before it, the address has the wrong scheme.
    QTest::newRow("answer that is no HTTP") << CURLE_UNSUPPORTED_PROTOCOL << Facts([](TTransferFacts &f) { f.connected = true; })
                                            << QStringLiteral("La respuesta del servidor no es HTTP.");
    QTest::newRow("address of another scheme") << CURLE_UNSUPPORTED_PROTOCOL << Facts()
                                               << QStringLiteral("La dirección no usa http ni https.");
    QTest::newRow("TLS handshake failed") << CURLE_SSL_CONNECT_ERROR << Facts([](TTransferFacts &f) { f.connected = true; })
                                          << QStringLiteral("No se pudo establecer una conexión segura con el servidor.");
    // A send error without a system error falls through to the general text, unlike the receive
    // error above.
    QTest::newRow("anything else") << CURLE_SEND_ERROR << Facts([](TTransferFacts &f) { f.connected = true; })
                                   << QStringLiteral("Fallo de la conexión: libcurl's text");
}

void TestTransferFailure::messageOfEachFailure()
{
    QFETCH(CURLcode, code);
    QFETCH(TTransferFacts, facts);
    QFETCH(QString, expected);
    // Default options are passed, so the limits named in the expected texts, such as 15 s or 32
    // MiB, are those that go with the defaults.
    QCOMPARE(TransferFailureMessage(code, facts, THttpClientOptions{}), expected);
}

// Runs without a GUI, so no display is needed. The moc include has to follow the class, since a
// Q_OBJECT class defined in a .cpp file gets its meta-object code that way.
QTEST_GUILESS_MAIN(TestTransferFailure)
#include "tst_transferfailure.moc"
