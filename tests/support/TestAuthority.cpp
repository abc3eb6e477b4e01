/*
 * Makes a self-signed authority and a server certificate signed by it, and writes both
 * certificates and the server's key as PEM files. The constructor does all the work in order:
 * keys, authority, server certificate, files. The first step that fails sets FFailure and ends the
 * work, so callers check Failure() before they use the files. The authority's private key is never
 * written and goes away with the constructor, so no further certificates can be signed afterwards.
 */
#include "tests/support/TestAuthority.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <QList>
#include <QPair>

#include <functional>
#include <memory>

namespace {

struct TFreeKey {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct TFreeCertificate {
    void operator()(X509 *certificate) const { X509_free(certificate); }
};
struct TFreeBio {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
using TKey = std::unique_ptr<EVP_PKEY, TFreeKey>;
using TCertificate = std::unique_ptr<X509, TFreeCertificate>;

bool AddExtension(X509 *certificate, X509 *issuer, int nid, const QByteArray &value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The context supplies the certificates from which computed values are taken: "hash" reads the
    // subject's public key, and "keyid" the issuer's subject key identifier.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.constData());
    if (!extension)
        return false;
    // X509_add_ext stores a copy, so the extension is freed here whether or not it was added.
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A certificate for `key` with that common name, one day valid, signed by `issuerKey` as
// `issuer` (itself when null); `extensions` are added in order.
TCertificate MakeCertificate(EVP_PKEY *key, const QByteArray &commonName, long serial, X509 *issuer,
                             EVP_PKEY *issuerKey, const QList<QPair<int, QByteArray>> &extensions)
{
    TCertificate certificate(X509_new());
    if (!certificate)
        return {};
    X509 *c = certificate.get();
    // The field counts from zero: 2 means version 3, which extensions require.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
    // Starting a minute in the past keeps the certificate valid for a peer whose clock is slightly
    // behind.
    X509_gmtime_adj(X509_getm_notBefore(c), -60);
    X509_gmtime_adj(X509_getm_notAfter(c), 24 * 60 * 60);
    // Has to come before the extensions, since the "hash" identifier is computed from this key.
    X509_set_pubkey(c, key);
    X509_NAME *name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(commonName.constData()),
                               -1, -1, 0);
    // A self-signed certificate names itself as issuer. The name still belongs to the certificate
    // and must not be freed.
    X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : name);
    for (const auto &[nid, value] : extensions)
        if (!AddExtension(c, issuer ? issuer : c, nid, value))
            return {};
    // Signing comes last because the signature covers all the fields and extensions set above.
    if (X509_sign(c, issuerKey, EVP_sha256()) <= 0)
        return {};
    return certificate;
}

// Collects the PEM text in memory first, so the file is not opened unless the writer reports
// success with 1. An existing file is overwritten.
bool WritePem(const QString &path, const std::function<int(BIO *)> &write)
{
    std::unique_ptr<BIO, TFreeBio> bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get()) != 1)
        return false;
    char *data = nullptr;
    // The data stays owned by the BIO, which must live until the file has been written.
    const long size = BIO_get_mem_data(bio.get(), &data);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data, size) == size;
}

} // namespace

TTestAuthority::TTestAuthority(const QString &folder, const QStringList &hostNames) : FFolder(folder)
{
    const TKey authorityKey(EVP_EC_gen("P-256"));
    const TKey serverKey(EVP_EC_gen("P-256"));
    if (!authorityKey || !serverKey) {
        FFailure = QStringLiteral("no key could be made");
        return;
    }
    // The subject key identifier is needed here because the server certificate's "keyid" refers to
    // it.
    const TCertificate authority = MakeCertificate(authorityKey.get(), "Brisora test authority", 1, nullptr, authorityKey.get(),
                                                   {{NID_basic_constraints, "critical,CA:TRUE"},
                                                    {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                                    {NID_subject_key_identifier, "hash"}});
    QByteArray names;
    for (const QString &host : hostNames)
        names += "DNS:" + host.toUtf8() + ',';
    names += "IP:127.0.0.1";
    const TCertificate server = authority ? MakeCertificate(serverKey.get(), hostNames.value(0, QStringLiteral("127.0.0.1")).toUtf8(),
                                                            2, authority.get(), authorityKey.get(),
                                                            {{NID_basic_constraints, "critical,CA:FALSE"},
                                                             {NID_key_usage, "critical,digitalSignature"},
                                                             {NID_ext_key_usage, "serverAuth"},
                                                             {NID_subject_alt_name, names},
                                                             {NID_authority_key_identifier, "keyid"}})
                                          : TCertificate();
    if (!authority || !server) {
        FFailure = QStringLiteral("the certificates could not be made");
        return;
    }
    // The writes stop at the first failure, so some of the files may exist even when Failure() is
    // set.
    if (!WritePem(CaFile(), [&](BIO *bio) { return PEM_write_bio_X509(bio, authority.get()); })
        || !WritePem(CertificateFile(), [&](BIO *bio) { return PEM_write_bio_X509(bio, server.get()); })
        || !WritePem(KeyFile(), [&](BIO *bio) {
               return PEM_write_bio_PrivateKey(bio, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
           }))
        FFailure = QStringLiteral("the certificate files could not be written into ") + folder;
}
