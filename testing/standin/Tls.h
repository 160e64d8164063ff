#pragma once
// Encryption as SQL Server does it for TDS 7.x: the PRELOGIN ENCRYPTION option decides between
// no TLS, TLS for the LOGIN7 message only, and TLS for the whole session. The TLS handshake
// itself travels inside TDS PRELOGIN (0x12) packets; once it is done, TLS records go on the
// socket as they are, and TDS packets travel inside them.
//
// TlsChannel runs OpenSSL over memory buffers, so the session decides what reaches the socket
// and in which framing.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Bytes.h"
#include "EncryptionSetting.h"

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;
typedef struct bio_st BIO;

namespace vellumark::standin {

// PRELOGIN ENCRYPTION option values.
inline constexpr std::uint8_t kEncryptOff = 0x00;
inline constexpr std::uint8_t kEncryptOn = 0x01;
inline constexpr std::uint8_t kEncryptNotSup = 0x02;
inline constexpr std::uint8_t kEncryptReq = 0x03;

enum class SessionEncryption { None, LoginOnly, Full, Refused };

struct EncryptionAnswer {
    std::uint8_t reply = kEncryptNotSup;  // the ENCRYPTION byte of the PRELOGIN answer
    SessionEncryption outcome = SessionEncryption::None;
};

// The server's answer to the client's ENCRYPTION byte (none: the client sent no such option,
// which counts as NOT_SUP). Refused: the server forces encryption and the client cannot do it;
// the answer is sent and the connection closed.
EncryptionAnswer NegotiateEncryption(EncryptionSetting server, std::optional<std::uint8_t> client);

// The server's certificate and key, shared by every session.
class TlsContext {
  public:
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    // PEM files; `keyFile` may be empty when the certificate file holds the key too. Throws
    // std::runtime_error with OpenSSL's reason.
    static std::shared_ptr<TlsContext> FromFiles(const std::string& certificateFile,
                                                 const std::string& keyFile);
    // A new key and a self-signed certificate for `commonName`, also valid for localhost and
    // 127.0.0.1, made now and kept only in memory.
    static std::shared_ptr<TlsContext> SelfSigned(const std::string& commonName);

    // The certificate in PEM form (for a client that is to trust it).
    std::string CertificatePem() const;
    SSL_CTX* Context() const { return ctx_; }

  private:
    TlsContext() = default;
    void Configure();
    SSL_CTX* ctx_ = nullptr;
};

// One session's TLS state. Bytes from the client go in with Feed; what the server has to send
// comes out of TakeOutgoing.
class TlsChannel {
  public:
    explicit TlsChannel(const TlsContext& context);
    ~TlsChannel();
    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;

    void Feed(const std::uint8_t* data, std::size_t n);
    // Advances the handshake; true once it is complete. Throws ProtocolError when it fails.
    bool Handshake();
    // Decrypted application data available now (possibly none).
    Bytes ReadAvailable();
    // Encrypts application data; the records wait in TakeOutgoing.
    void Write(const Bytes& data);
    Bytes TakeOutgoing();
    std::string Describe() const;  // protocol and cipher, for the log

  private:
    SSL* ssl_ = nullptr;
    BIO* in_ = nullptr;   // owned by ssl_
    BIO* out_ = nullptr;  // owned by ssl_
};

}  // namespace vellumark::standin
