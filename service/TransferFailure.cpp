#include "service/TransferFailure.h"

#include <cstring>

namespace {

// strerror_r comes in a GNU and a POSIX flavour; both are handled.
[[maybe_unused]] QString ErrorText(int result, const char *buffer)
{
    return result == 0 ? QString::fromLocal8Bit(buffer) : QString();
}
[[maybe_unused]] QString ErrorText(const char *text, const char *)
{
    return QString::fromLocal8Bit(text);
}

QString SystemErrorDescription(int error)
{
    char buffer[256] = {};
    QString text = ErrorText(strerror_r(error, buffer, sizeof buffer), buffer);
    return text.isEmpty() ? QStringLiteral("Error %1").arg(error) : text;
}

QString SocketErrorMessage(long error, const QString &description)
{
    return QStringLiteral("Socket Error # %1\n%2").arg(error).arg(description);
}

QString DurationText(int milliseconds)
{
    if (milliseconds % 1000 == 0)
        return QStringLiteral("%1 s").arg(milliseconds / 1000);
    return QStringLiteral("%1 ms").arg(milliseconds);
}

QString SizeText(qint64 bytes)
{
    constexpr qint64 mebibyte = 1024 * 1024;
    if (bytes % mebibyte == 0)
        return QStringLiteral("%1 MiB").arg(bytes / mebibyte);
    return QStringLiteral("%1 bytes").arg(bytes);
}

// Why the server's certificate was refused, from OpenSSL's verification result (X509_V_ERR_*).
// When libcurl's own host name check refuses it, the result is left at libcurl's "not verified"
// value 1 (or 0 when the chain itself was fine).
QString CertificateFailureMessage(long verifyResult)
{
    QString reason;
    switch (verifyResult) {
    case 0:
    case 1:
    case 62: // X509_V_ERR_HOSTNAME_MISMATCH
    case 64: // X509_V_ERR_IP_ADDRESS_MISMATCH
        reason = QStringLiteral("no es de este servidor");
        break;
    case 9: // X509_V_ERR_CERT_NOT_YET_VALID
        reason = QStringLiteral("aún no es válido");
        break;
    case 10: // X509_V_ERR_CERT_HAS_EXPIRED
        reason = QStringLiteral("ha caducado");
        break;
    case 18: // X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT
        reason = QStringLiteral("es autofirmado");
        break;
    case 19: // X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN
    case 2:  // X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT
    case 20: // X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY
    case 21: // X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE
        reason = QStringLiteral("no lo firma ninguna autoridad de confianza");
        break;
    case 23: // X509_V_ERR_CERT_REVOKED
        reason = QStringLiteral("ha sido revocado");
        break;
    default:
        reason = QStringLiteral("no es válido (error %1 de OpenSSL)").arg(verifyResult);
        break;
    }
    return QStringLiteral("No se pudo verificar el certificado del servidor: %1.").arg(reason);
}

} // namespace

long TransferOsError(CURLcode code, long handleOsError, const QByteArray &failureText)
{
    if (handleOsError == 0)
        return 0;
    if (code == CURLE_COULDNT_CONNECT)
        return handleOsError;
    // "Recv failure: Connection reset by peer", "Send failure: Broken pipe": libcurl's words for
    // a failed receive or send. A broken chunk or a TLS alert has words of its own and leaves the
    // value of an earlier failure in place.
    const QString description = SystemErrorDescription(static_cast<int>(handleOsError));
    return QString::fromLocal8Bit(failureText).contains(description) ? handleOsError : 0;
}

QString TransferFailureMessage(CURLcode code, const TTransferFacts &facts, const THttpClientOptions &options)
{
    if (facts.tooLarge)
        return QStringLiteral("La respuesta supera el tamaño máximo de %1.").arg(SizeText(options.maxAnswerBytes));
    if (facts.headerTooLarge)
        return QStringLiteral("Las cabeceras de la respuesta son demasiado grandes.");
    if (facts.tooManyInterimAnswers)
        return QStringLiteral("El servidor envió más de %1 respuestas provisionales (1xx) sin llegar a responder.")
            .arg(options.maxInterimAnswers);
    if (facts.conflictingLengths)
        return QStringLiteral("La respuesta declara dos longitudes distintas (Content-Length).");
    if (facts.stalled)
        return QStringLiteral("El servidor dejó de responder durante %1.").arg(DurationText(options.stallTimeoutMs));
    if (facts.overdue)
        return QStringLiteral("La respuesta no llegó completa en %1.").arg(DurationText(options.transferTimeoutMs));
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return SocketErrorMessage(11001, QStringLiteral("Host not found."));
    case CURLE_OPERATION_TIMEDOUT:
        if (!facts.connected)
            return QStringLiteral("No se pudo conectar con el servidor en %1.").arg(DurationText(options.connectTimeoutMs));
        break;
    case CURLE_OUT_OF_MEMORY:
        // libcurl's verdict on a header line beyond its own limit (100 KiB) too: after the
        // status line and before any body byte, that is what it means.
        if (facts.gotStatusLine && facts.bodyBytes == 0)
            return QStringLiteral("Las cabeceras de la respuesta son demasiado grandes.");
        return QStringLiteral("La respuesta no cabe en memoria o sus cabeceras son demasiado grandes.");
    case CURLE_PEER_FAILED_VERIFICATION:
        return CertificateFailureMessage(facts.verifyResult);
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("No se pudo leer el archivo de autoridades de certificación.");
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("La dirección de la petición no es válida.");
    case CURLE_UNSUPPORTED_PROTOCOL:
        // Once connected, libcurl's verdict on an answer that begins with no HTTP status
        // line (it would be HTTP/0.9): the address itself was fine.
        if (facts.connected)
            return QStringLiteral("La respuesta del servidor no es HTTP.");
        return QStringLiteral("La dirección no usa http ni https.");
    default:
        break;
    }
    if (facts.osError != 0)
        return SocketErrorMessage(facts.osError, SystemErrorDescription(static_cast<int>(facts.osError)));
    switch (code) {
    case CURLE_GOT_NOTHING:
        return QStringLiteral("El servidor cerró la conexión sin responder.");
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("No se pudo establecer una conexión segura con el servidor.");
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
        return QStringLiteral("La conexión se cortó antes de recibir la respuesta completa.");
    default:
        return QStringLiteral("Fallo de la conexión: %1").arg(facts.libcurlText);
    }
}
