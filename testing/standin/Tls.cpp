/*
 * Carries out SQL Server–style TDS encryption on top of OpenSSL. NegotiateEncryption maps the
 * server setting and the client's PRELOGIN byte to a reply byte and a session outcome. TlsContext
 * holds one server certificate and key, loaded from PEM files or generated in memory, under a
 * single TLS 1.2 configuration. Each TlsChannel makes its own SSL object from that context over
 * two memory buffers. The session pushes client bytes in with Feed, calls Handshake until it
 * returns true, then moves data with ReadAvailable and Write, and collects the records to send
 * with TakeOutgoing.
 */
#include "Tls.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <stdexcept>

namespace vellumark::standin {

namespace {

// Empties OpenSSL's error queue, adding each entry to the text, so old errors cannot attach to a
// later message. With two queued errors, "TLS write" becomes "TLS write: <first>; <second>".
std::string OpenSslReason(const std::string& what) {
    std::string text = what;
    unsigned long e = 0;
    bool first = true;
    while ((e = ERR_get_error()) != 0) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        text += first ? ": " : "; ";
        text += buf;
        first = false;
    }
    return text;
}

// Used for context and certificate setup, which throws std::runtime_error. Per-session failures
// throw ProtocolError instead.
[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(OpenSslReason(what));
}

// The certificate is passed as both issuer and subject, as a self-signed certificate needs.
// `value` uses OpenSSL's extension config syntax, such as "critical,CA:TRUE".
void AddExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
    if (!ext) Fail("certificate extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

}  // namespace

// Only the low seven bits count, so 0x81 is read as ON. A missing option is NOT_SUP. An Off server
// gives login-only TLS to a client that sent OFF and full TLS to one that sent ON or REQ. An On
// server refuses a client that cannot encrypt and fully encrypts every other client, including one
// that sent OFF.
EncryptionAnswer NegotiateEncryption(EncryptionSetting server, std::optional<std::uint8_t> client) {
    // Bit 0x80 (client certificate) and higher values are not used here.
    std::uint8_t c = client ? static_cast<std::uint8_t>(*client & 0x7F) : kEncryptNotSup;
    // Any masked value above REQ, for example 0x05, is treated like NOT_SUP.
    const bool clientCannot = c == kEncryptNotSup || c > kEncryptReq;
    const bool clientWants = c == kEncryptOn || c == kEncryptReq;
    EncryptionAnswer a;
    switch (server) {
        case EncryptionSetting::NotSupported:
            // A client that wants encryption sees NOT_SUP and gives up by itself.
            a.reply = kEncryptNotSup;
            a.outcome = SessionEncryption::None;
            break;
        case EncryptionSetting::Off:
            if (clientCannot) {
                a.reply = kEncryptNotSup;
                a.outcome = SessionEncryption::None;
            } else if (clientWants) {
                a.reply = kEncryptOn;
                a.outcome = SessionEncryption::Full;
            } else {
                a.reply = kEncryptOff;
                a.outcome = SessionEncryption::LoginOnly;
            }
            break;
        case EncryptionSetting::On:
            if (clientCannot) {
                a.reply = kEncryptReq;
                a.outcome = SessionEncryption::Refused;
            } else {
                a.reply = kEncryptOn;
                a.outcome = SessionEncryption::Full;
            }
            break;
    }
    return a;
}

// ctx_ stays null when SSL_CTX_new failed inside a factory, and the thrown error then destroys the
// half-built object.
TlsContext::~TlsContext() {
    if (ctx_) SSL_CTX_free(ctx_);
}

void TlsContext::Configure() {
    // SQL Server speaks TLS 1.2 inside TDS 7.x. No session tickets: after a login-only
    // handshake the connection goes on in the clear, where a late ticket record would be read
    // as a TDS packet.
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(ctx_, TLS1_2_VERSION);
    SSL_CTX_set_options(ctx_, SSL_OP_NO_TICKET | SSL_OP_NO_RENEGOTIATION);
    // With no server-side session cache, every connection performs a full handshake.
    SSL_CTX_set_session_cache_mode(ctx_, SSL_SESS_CACHE_OFF);
}

std::shared_ptr<TlsContext> TlsContext::FromFiles(const std::string& certificateFile,
                                                  const std::string& keyFile) {
    // Uses plain new because the constructor is private, which std::make_shared cannot reach.
    std::shared_ptr<TlsContext> c(new TlsContext);
    c->ctx_ = SSL_CTX_new(TLS_server_method());
    if (!c->ctx_) Fail("TLS context");
    c->Configure();
    if (SSL_CTX_use_certificate_chain_file(c->ctx_, certificateFile.c_str()) != 1)
        Fail("cannot use the certificate " + certificateFile);
    // With an empty keyFile, the key is read from the certificate file.
    const std::string& key = keyFile.empty() ? certificateFile : keyFile;
    if (SSL_CTX_use_PrivateKey_file(c->ctx_, key.c_str(), SSL_FILETYPE_PEM) != 1)
        Fail("cannot use the key " + key);
    if (SSL_CTX_check_private_key(c->ctx_) != 1) Fail("the key does not match the certificate");
    return c;
}

std::shared_ptr<TlsContext> TlsContext::SelfSigned(const std::string& commonName) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key) Fail("key generation");
    X509* cert = X509_new();
    if (!cert) {
        EVP_PKEY_free(key);
        Fail("certificate");
    }
    // X.509 numbers versions from zero, so 2 means a v3 certificate, which the extensions below
    // require.
    X509_set_version(cert, 2);
    unsigned char serial[8];
    // If RAND_bytes fails, the serial stays as X509_new created it.
    if (RAND_bytes(serial, sizeof serial) == 1) {
        BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
        BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
        BN_free(bn);
    }
    // Valid from one hour ago, so a client whose clock is slightly behind still accepts it, until
    // seven days (604800 seconds) from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7L * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Vellumark stand-in"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                               0);
    // Issuer equals subject: the certificate is self-signed.
    X509_set_issuer_name(cert, name);
    const std::string san = "DNS:" + commonName + ",DNS:localhost,IP:127.0.0.1";
    AddExtension(cert, NID_subject_alt_name, san.c_str());
    AddExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert, NID_key_usage, "critical,digitalSignature,keyCertSign");
    AddExtension(cert, NID_ext_key_usage, "serverAuth");
    // X509_sign returns 0 on failure. Both objects are freed before throwing, since nothing else
    // owns them yet.
    if (X509_sign(cert, key, EVP_sha256()) == 0) {
        X509_free(cert);
        EVP_PKEY_free(key);
        Fail("signing the certificate");
    }
    std::shared_ptr<TlsContext> c(new TlsContext);
    c->ctx_ = SSL_CTX_new(TLS_server_method());
    // The context keeps its own references, so the local certificate and key are released whether
    // this succeeded or not. A context that was created and then failed is freed by c's
    // destructor.
    bool ok = c->ctx_ && SSL_CTX_use_certificate(c->ctx_, cert) == 1 &&
              SSL_CTX_use_PrivateKey(c->ctx_, key) == 1;
    X509_free(cert);
    EVP_PKEY_free(key);
    if (!ok) Fail("TLS context");
    c->Configure();
    return c;
}

// Returns an empty string when the context has no certificate. The BIO owns the bytes `data`
// points to, so they are copied into the string before BIO_free.
std::string TlsContext::CertificatePem() const {
    X509* cert = SSL_CTX_get0_certificate(ctx_);
    if (!cert) return {};
    BIO* mem = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(mem, cert);
    char* data = nullptr;
    long n = BIO_get_mem_data(mem, &data);
    std::string pem(data, static_cast<std::size_t>(n));
    BIO_free(mem);
    return pem;
}

// Whatever was allocated is freed before throwing, because after a partial failure no owner exists
// yet. SSL_set_accept_state makes this the server side of the handshake.
TlsChannel::TlsChannel(const TlsContext& context) {
    ssl_ = SSL_new(context.Context());
    in_ = BIO_new(BIO_s_mem());
    out_ = BIO_new(BIO_s_mem());
    if (!ssl_ || !in_ || !out_) {
        if (ssl_) SSL_free(ssl_);
        if (in_) BIO_free(in_);
        if (out_) BIO_free(out_);
        throw std::runtime_error("TLS session");
    }
    BIO_set_mem_eof_return(in_, -1);  // empty input: "try again", not end of stream
    SSL_set_bio(ssl_, in_, out_);
    SSL_set_accept_state(ssl_);
}

TlsChannel::~TlsChannel() {
    SSL_free(ssl_);  // frees both memory buffers
}

// The cast to int assumes each fed chunk fits in an int. An empty chunk is skipped.
void TlsChannel::Feed(const std::uint8_t* data, std::size_t n) {
    if (n > 0) BIO_write(in_, data, static_cast<int>(n));
}

// WANT_READ means the handshake needs more client bytes through Feed. Records produced so far,
// such as the ServerHello, still have to be fetched with TakeOutgoing after a false result.
bool TlsChannel::Handshake() {
    int r = SSL_do_handshake(ssl_);
    if (r == 1) return true;
    int e = SSL_get_error(ssl_, r);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) return false;
    throw ProtocolError(OpenSslReason("TLS handshake failed"));
}

// Reads until OpenSSL needs more input, so several buffered records come out in one call, 16 KiB
// at a time.
Bytes TlsChannel::ReadAvailable() {
    Bytes out;
    std::uint8_t buf[16384];
    for (;;) {
        int n = SSL_read(ssl_, buf, sizeof buf);
        if (n > 0) {
            out.insert(out.end(), buf, buf + n);
            continue;
        }
        int e = SSL_get_error(ssl_, n);
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) break;
        // Data decrypted before the close is still returned.
        if (e == SSL_ERROR_ZERO_RETURN) break;  // the client closed TLS
        throw ProtocolError(OpenSslReason("TLS record"));
    }
    return out;
}

// Writes at most 16384 bytes per SSL_write. 40000 bytes go out as 16384, 16384 and 7232. The
// output is a growing memory buffer, so a non-positive result is treated as an error, not as a
// wait.
void TlsChannel::Write(const Bytes& data) {
    std::size_t off = 0;
    while (off < data.size()) {
        int n = SSL_write(ssl_, data.data() + off,
                          static_cast<int>(std::min<std::size_t>(data.size() - off, 16384)));
        if (n <= 0) throw ProtocolError(OpenSslReason("TLS write"));
        off += static_cast<std::size_t>(n);
    }
}

// Resetting after the copy means each call returns only the records made since the previous call.
Bytes TlsChannel::TakeOutgoing() {
    Bytes out;
    char* data = nullptr;
    long n = BIO_get_mem_data(out_, &data);
    if (n > 0) out.assign(data, data + n);
    (void)BIO_reset(out_);
    return out;
}

std::string TlsChannel::Describe() const {
    return std::string(SSL_get_version(ssl_)) + " " + SSL_get_cipher_name(ssl_);
}

}  // namespace vellumark::standin
