// Fuzzes the stand-in's TDS reader with whatever a client might send. The reader may only
// answer with a message or a ProtocolError (any other exception, or a read past a buffer,
// is a crash); how the bytes arrive (all at once or in pieces) must not change the messages;
// the texts it decodes are valid UTF-8.
//
// Input: one byte choosing the TDS version and how the stream is cut, then the bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Bytes.h"
#include "TdsPacket.h"
#include "support/Utf8.h"

using namespace vellumark::standin;

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "INVARIANT BROKEN: %s\n", what);
    std::abort();
}

void CheckText(const std::string& text) {
    if (!vellumark::testing::IsUtf8(text)) Fail("decoded text is not valid UTF-8");
}

void CheckMessage(const ClientMessage& m) {
    if (auto* login = std::get_if<Login7Request>(&m)) {
        for (const std::string* s :
             {&login->hostName, &login->userName, &login->password, &login->appName,
              &login->serverName, &login->library, &login->language, &login->database})
            CheckText(*s);
    } else if (auto* batch = std::get_if<SqlBatchRequest>(&m)) {
        CheckText(batch->text);
    } else if (auto* rpc = std::get_if<RpcRequest>(&m)) {
        CheckText(rpc->procName);
        for (const RpcParam& p : rpc->params) CheckText(p.name);
    }
}

// Parses one payload as a message of the given type; a ProtocolError is an answer.
void ParseAs(std::uint8_t type, const Bytes& payload, int tds) {
    try {
        CheckMessage(ParseClientMessage(RawMessage{type, payload}, tds));
    } catch (const ProtocolError&) {
    }
}

struct Outcome {
    std::vector<RawMessage> messages;
    bool failed = false;
};

// Feeds the stream in pieces of the given sizes (cycled; 0 = all at once) and collects messages.
Outcome Assemble(const Bytes& stream, const std::vector<std::size_t>& pieces) {
    Outcome out;
    MessageAssembler assembler(64 * 1024);
    std::size_t fed = 0;
    std::size_t k = 0;
    try {
        while (fed < stream.size()) {
            std::size_t n = pieces.empty() ? stream.size() : pieces[k++ % pieces.size()];
            if (n > stream.size() - fed) n = stream.size() - fed;
            // A piece of its own, so that a read past it is a read past a heap block.
            const Bytes piece(stream.begin() + static_cast<std::ptrdiff_t>(fed),
                              stream.begin() + static_cast<std::ptrdiff_t>(fed + n));
            assembler.Feed(piece.data(), piece.size());
            fed += n;
            while (auto m = assembler.Next()) out.messages.push_back(std::move(*m));
        }
    } catch (const ProtocolError&) {
        out.failed = true;
    }
    std::size_t payload = 0;
    for (const RawMessage& m : out.messages) payload += m.payload.size();
    if (payload > stream.size()) Fail("more payload than bytes fed");
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static constexpr int kVersions[] = {0x70, 0x71, 0x72, 0x73, 0x74};
    const int tds = kVersions[data[0] % 5];
    const std::size_t cut = 1 + data[0] / 5 % 17;
    const Bytes stream(data + 1, data + size);

    // The stream parsed directly as each kind of message, without framing.
    for (std::uint8_t type :
         {kPacketPrelogin, kPacketLogin7, kPacketSqlBatch, kPacketRpc, kPacketTransactionManager})
        ParseAs(type, stream, tds);

    // The stream framed into messages, whole and in pieces.
    const Outcome whole = Assemble(stream, {});
    const Outcome pieces = Assemble(stream, {cut, 1, cut * 7});
    if (whole.failed != pieces.failed || whole.messages.size() != pieces.messages.size())
        Fail("the messages depend on how the bytes arrive");
    for (std::size_t i = 0; i < whole.messages.size(); ++i) {
        if (whole.messages[i].type != pieces.messages[i].type ||
            whole.messages[i].payload != pieces.messages[i].payload)
            Fail("the messages depend on how the bytes arrive");
        const Bytes exact(whole.messages[i].payload);  // capacity == size
        ParseAs(whole.messages[i].type, exact, tds);
    }
    return 0;
}
