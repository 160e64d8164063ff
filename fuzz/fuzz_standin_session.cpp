// Fuzzes a whole stand-in session: the bytes a client sends reach a Session serving the sample
// catalogue over a socket pair, and whatever it answers is read and dropped. A malformed
// message may close the connection, nothing may crash, and the session must end once the
// client has sent everything and closed its side.
//
// Input: a first byte, then the client's bytes.
//   bit 0      the client logs in first (PRELOGIN and LOGIN7 of the sample's login)
//   bits 1-2   0: the bytes go out as they are; 1: they are messages, each a type byte, a
//              16-bit little-endian length and the payload, cut into packets by the harness;
//              2: they are SQL batch texts separated by NUL bytes, sent as SQL batches
//   bits 3-5   the TDS version the login asks for (7.0 to 7.4)

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "Bytes.h"
#include "Catalogue.h"
#include "Session.h"
#include "TdsPacket.h"
#include "TdsWriter.h"

using namespace vellumark::standin;

namespace {

const Catalogue& Sample() {
    static const Catalogue c = LoadCatalogueFile(std::string(VELLUMARK_SOURCE_DIR) +
                                                 "/testing/standin/catalogs/sample.json");
    return c;
}

void Append(Bytes& out, const Bytes& b) {
    out.insert(out.end(), b.begin(), b.end());
}

Bytes Prelogin() {
    ByteWriter w;
    w.U8(0x00);  // VERSION at offset 6, 6 bytes
    w.U16BE(6);
    w.U16BE(6);
    w.U8(0xFF);
    for (std::uint8_t b : {9, 0, 0, 0, 0, 0}) w.U8(b);
    return Packetize(w.Data(), kPacketPrelogin, 4096, 0);
}

Bytes Login7(std::uint32_t tdsVersion) {
    const Login& login = Sample().servers.front().logins.front();
    Bytes user = Utf8ToUcs2(login.name);
    Bytes pass = Utf8ToUcs2(login.password);
    for (auto& b : pass) b = static_cast<std::uint8_t>(((b << 4) | (b >> 4)) ^ 0xA5);
    Bytes host = Utf8ToUcs2("fuzzhost"), app = Utf8ToUcs2("fuzz"), server = Utf8ToUcs2("HARBOUR1"),
          lib = Utf8ToUcs2("ODBC"), db = Utf8ToUcs2("Sales");

    ByteWriter w;
    constexpr std::uint16_t kFixed = 94;
    std::uint16_t offset = kFixed;
    Bytes strings;
    auto field = [&](const Bytes& b) {
        w.U16LE(b.empty() ? 0 : offset);
        w.U16LE(static_cast<std::uint16_t>(b.size() / 2));
        Append(strings, b);
        offset = static_cast<std::uint16_t>(offset + b.size());
    };
    w.U32LE(0);  // length, patched below
    w.U32LE(tdsVersion);
    w.U32LE(4096);
    w.U32LE(7);  // client program version
    w.U32LE(1);  // process id
    w.U32LE(0);  // connection id
    w.U8(0xE0);
    w.U8(0x03);
    w.U8(0);
    w.U8(0);
    w.U32LE(0);  // time zone
    w.U32LE(0x0409);
    field(host);
    field(user);
    field(pass);
    field(app);
    field(server);
    field({});  // extension
    field(lib);
    field({});  // language
    field(db);
    for (int i = 0; i < 6; ++i) w.U8(0);  // client id
    field({});                            // SSPI
    while (w.Size() < kFixed) w.U8(0);
    w.Append(strings);
    Bytes payload = w.Data();
    const auto length = static_cast<std::uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i) payload[i] = static_cast<std::uint8_t>(length >> (8 * i));
    return Packetize(payload, kPacketLogin7, 4096, 0);
}

// A SQL batch as a client sends it: ALL_HEADERS (7.2 and later) and the UCS-2 text.
Bytes SqlBatch(std::string_view text, int tds) {
    ByteWriter w;
    if (tds >= 0x72) {
        w.U32LE(22);
        w.U32LE(18);
        w.U16LE(2);  // transaction descriptor
        for (int i = 0; i < 12; ++i) w.U8(0);
    }
    w.Append(Utf8ToUcs2(text));
    return Packetize(w.Data(), kPacketSqlBatch, 4096, 0);
}

Bytes ClientBytes(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t mode = data[0];
    static constexpr std::uint32_t kVersions[] = {0x70000000, 0x71000001, 0x72090002, 0x730B0003,
                                                  0x74000004};
    const int version = (mode >> 3 & 7) % 5;
    const int tds = 0x70 + version;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    Bytes out;
    if (mode & 1) {
        Append(out, Prelogin());
        Append(out, Login7(kVersions[version]));
    }
    switch (mode >> 1 & 3) {
        case 1:
            for (std::size_t i = 0; i + 3 <= rest.size();) {
                const auto type = static_cast<std::uint8_t>(rest[i]);
                std::size_t len = static_cast<std::uint8_t>(rest[i + 1]) |
                                  static_cast<std::size_t>(static_cast<std::uint8_t>(rest[i + 2]))
                                      << 8;
                i += 3;
                if (len > rest.size() - i) len = rest.size() - i;
                const Bytes payload(rest.begin() + static_cast<std::ptrdiff_t>(i),
                                    rest.begin() + static_cast<std::ptrdiff_t>(i + len));
                Append(out, Packetize(payload, type, 512 + (type & 7) * 512, 0));
                i += len;
            }
            break;
        case 2:
            for (std::size_t i = 0; i <= rest.size();) {
                std::size_t end = rest.find('\0', i);
                if (end == std::string_view::npos) end = rest.size();
                Append(out, SqlBatch(rest.substr(i, end - i), tds));
                i = end + 1;
            }
            break;
        default:
            out.insert(out.end(), rest.begin(), rest.end());
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const Bytes client = ClientBytes(data, size);

    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) std::abort();
    // The client's reader: takes every answer until the session closes its end.
    std::thread reader([fd = fds[0]] {
        char buffer[65536];
        while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
    });
    std::thread writer([fd = fds[0], &client] {
        std::size_t sent = 0;
        while (sent < client.size()) {
            const ssize_t n = ::send(fd, client.data() + sent, client.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        ::shutdown(fd, SHUT_WR);
    });

    static const std::atomic<bool> stopping{false};
    Session session(fds[1], Sample(), 51, stopping, SessionOptions{});
    session.Run();
    ::shutdown(fds[1], SHUT_RDWR);
    writer.join();
    reader.join();
    ::close(fds[1]);
    ::close(fds[0]);
    return 0;
}
