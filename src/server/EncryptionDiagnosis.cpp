/*
 * Diagnoses a failed open by speaking TDS directly. ProbeServerEncryption resolves the host and
 * connects a non-blocking socket. It then sends the one PRELOGIN packet PreloginRequest builds,
 * reads one answer packet and lets ReadOffer pick out its ENCRYPTION option. A single deadline
 * bounds connecting, sending and receiving together, and every wait goes through WaitFor with the
 * time still left. ExplainEncryptionFailure then compares that offer with the wanted mode and the
 * certificate check, and gives the line to show or "".
 */
#include "server/EncryptionDiagnosis.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <vector>

namespace vellumark {

const char* const kStrictNeedsDriver =
    "Strict encryption (TDS 8.0) needs an ODBC driver that speaks it, and the FreeTDS driver in "
    "use does not: set the connection's encryption to \"require\" (--encrypt require), or use "
    "Microsoft's ODBC Driver 18 for SQL Server (VELLUMARK_ODBC_DRIVER).";

namespace {

constexpr std::uint8_t kPrelogin = 0x12;

// Owns one descriptor and closes it when it goes out of scope, so every early return in
// ProbeServerEncryption releases the socket. Copying is removed so that the descriptor is closed
// only once, and a -1 is held without being closed.
class Socket {
  public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamps an overdue deadline to 0, which makes poll return at once; a negative time-out would
    // make it wait without end.
    return left > 0 ? static_cast<int>(left) : 0;
}

bool WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, MillisecondsLeft(deadline));
        if (r > 0) return true;
        if (r == 0) return false;
        // An interrupted poll is retried with the time recomputed from the deadline. A time-out or
        // any other error counts as not ready.
        if (errno != EINTR) return false;
    }
}

int ConnectWithin(const std::string& host, const std::string& port, Clock::time_point deadline) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
    int result = -1;
    // Addresses are tried in the order getaddrinfo gives them, all against the same deadline. The
    // first socket that connects is kept, and each failed one is closed before the next is tried.
    for (addrinfo* a = found; a && result < 0; a = a->ai_next) {
        int fd =
            ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            result = fd;
            break;
        }
        int error = 0;
        socklen_t length = sizeof error;
        // A non-blocking connect normally ends with EINPROGRESS. The socket turning writable only
        // says the attempt finished, and SO_ERROR tells whether it succeeded.
        if (errno == EINPROGRESS && WaitFor(fd, POLLOUT, deadline) &&
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
            result = fd;
            break;
        }
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return result;
}

// A PRELOGIN message with VERSION and ENCRYPTION = ENCRYPT_OFF.
std::vector<std::uint8_t> PreloginRequest() {
    // Offsets count from the start of the payload. The option table takes 11 bytes (two 5-byte
    // entries and the terminator), so VERSION's 6 bytes start at 11 and ENCRYPTION's byte at 17.
    std::vector<std::uint8_t> payload = {
        0x00, 0x00, 11, 0x00, 6,     // VERSION at 11, 6 bytes
        0x01, 0x00, 17, 0x00, 1,     // ENCRYPTION at 17, 1 byte
        0xFF,                        //
        9,    0,    0,  0,    0, 0,  // version 9.0.0.0
        0x00,                        // ENCRYPT_OFF
    };
    // The header's length counts its own 8 bytes too, so the 18-byte payload makes 26, written
    // high byte first.
    const std::size_t total = payload.size() + 8;
    std::vector<std::uint8_t> packet = {kPrelogin,
                                        0x01,
                                        static_cast<std::uint8_t>(total >> 8),
                                        static_cast<std::uint8_t>(total & 0xFF),
                                        0,
                                        0,
                                        1,
                                        0};
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

ServerEncryptionOffer ReadOffer(const std::vector<std::uint8_t>& payload) {
    std::size_t i = 0;
    // Walks the 5-byte entries (token, two-byte offset, two-byte length, each high byte first)
    // until the terminator or until no whole entry is left. Offsets count from the payload's
    // start, as in the request.
    while (i + 5 <= payload.size() && payload[i] != 0xFF) {
        const std::uint8_t token = payload[i];
        const std::size_t offset = static_cast<std::size_t>(payload[i + 1] << 8 | payload[i + 2]);
        const std::size_t length = static_cast<std::size_t>(payload[i + 3] << 8 | payload[i + 4]);
        if (token == 0x01 && length >= 1 && offset < payload.size()) {
            switch (payload[offset] & 0x7F) {
                case 0x00:
                    return ServerEncryptionOffer::Offered;
                case 0x01:
                case 0x03:
                    return ServerEncryptionOffer::Forced;
                case 0x02:
                    return ServerEncryptionOffer::NotSupported;
                default:
                    return ServerEncryptionOffer::Unknown;
            }
        }
        i += 5;
    }
    return ServerEncryptionOffer::NotSupported;  // no ENCRYPTION option: as NOT_SUP
}

}  // namespace

ServerEncryptionOffer ProbeServerEncryption(const std::string& host, const std::string& port,
                                            int timeoutSeconds) {
    if (host.empty()) return ServerEncryptionOffer::Unknown;
    // A time-out of zero or less becomes one second. The one deadline then covers connecting,
    // sending and reading together.
    const auto deadline =
        Clock::now() + std::chrono::seconds(timeoutSeconds > 0 ? timeoutSeconds : 1);
    Socket s(ConnectWithin(host, port.empty() ? "1433" : port, deadline));
    if (s.fd() < 0) return ServerEncryptionOffer::Unknown;
    const std::vector<std::uint8_t> request = PreloginRequest();
    std::size_t sent = 0;
    while (sent < request.size()) {
        if (!WaitFor(s.fd(), POLLOUT, deadline)) return ServerEncryptionOffer::Unknown;
        // MSG_NOSIGNAL keeps a peer that has closed from raising SIGPIPE. A short send or a
        // retryable error loops back to wait for writability again.
        ssize_t n = ::send(s.fd(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR && errno != EAGAIN) return ServerEncryptionOffer::Unknown;
        if (n > 0) sent += static_cast<std::size_t>(n);
    }
    // One answer packet: the header's length says how much to read.
    std::vector<std::uint8_t> in;
    std::size_t wanted = 8;
    while (in.size() < wanted) {
        if (!WaitFor(s.fd(), POLLIN, deadline)) return ServerEncryptionOffer::Unknown;
        std::uint8_t buffer[4096];
        ssize_t n = ::recv(s.fd(), buffer, sizeof buffer, 0);
        if (n == 0) return ServerEncryptionOffer::Unknown;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return ServerEncryptionOffer::Unknown;
        }
        in.insert(in.end(), buffer, buffer + n);
        if (in.size() >= 8) {
            // Once the 8-byte header is in, its bytes 2 and 3 (high byte first) replace the target
            // with the whole packet's length. For example 0x00 0x25 means 37, so reading goes on
            // until 37 bytes have arrived, over as many recv calls as needed. A packet of another
            // type, or a length under 8, is not taken as an answer.
            wanted = static_cast<std::size_t>(in[2] << 8 | in[3]);
            if (in[0] != 0x04 || wanted < 8) return ServerEncryptionOffer::Unknown;
        }
    }
    // Bytes past the stated length are dropped, and the payload is everything between the header
    // and that length.
    return ReadOffer(std::vector<std::uint8_t>(in.begin() + 8,
                                               in.begin() + static_cast<std::ptrdiff_t>(wanted)));
}

std::string ExplainEncryptionFailure(const ConnectionEncryption& wanted,
                                     ServerEncryptionOffer offer, bool certificateChecked) {
    const EncryptionMode mode = wanted.mode;
    switch (offer) {
        // Without an answer there is nothing to compare, so no line is offered and the driver's
        // own message stands.
        case ServerEncryptionOffer::Unknown:
            return "";
        case ServerEncryptionOffer::NotSupported:
            if (mode == EncryptionMode::Require || mode == EncryptionMode::Strict)
                return "The server does not support encryption, and this connection requires it: "
                       "set the connection's encryption to \"request\" (--encrypt request), or "
                       "give the server a certificate.";
            return "";
        case ServerEncryptionOffer::Forced:
            if (mode == EncryptionMode::Off)
                return "The server requires encryption, and this connection turns it off: set the "
                       "connection's encryption to \"request\" or \"require\" (--encrypt request).";
            // A forced server with a connection that does encrypt is judged like one that offers
            // encryption; what is left to explain is the certificate.
            [[fallthrough]];
        case ServerEncryptionOffer::Offered:
            // An offering server points to the certificate only when encryption is on and the
            // certificate was checked. Otherwise the open failed for some other reason and no line
            // is given.
            if (mode != EncryptionMode::Off && certificateChecked)
                return "The server's certificate is not trusted (not signed by an authority "
                       "trusted "
                       "here, or not made out to this server's name): name the authority's "
                       "certificate in VELLUMARK_TLS_CA_FILE (or \"ca file\" in freetds.conf), or "
                       "let the connection trust the server certificate (\"Trust server "
                       "certificate\", --trust-server-certificate).";
            return "";
    }
    return "";
}

}  // namespace vellumark
