#pragma once
// One client connection: PRELOGIN, LOGIN7 checked against the catalogue's logins, then SQL
// batches and RPCs answered from the catalogue, ATTENTION acknowledged, fault flags applied.
// A malformed message closes this connection only.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "Catalogue.h"
#include "Statement.h"
#include "TdsPacket.h"
#include "TdsWriter.h"

namespace vellumark::standin {

struct SessionOptions {
    std::string forcedServer;  // serve this server whatever the login names (empty: by name)
    bool verbose = false;
};

class Session {
public:
    Session(int fd, const Catalogue& catalogue, std::uint16_t spid, const std::atomic<bool>& stopping,
            SessionOptions options);
    // Serves the connection until the client leaves, an error closes it, or the server stops.
    void Run();

private:
    // Ended: an error ended the batch; the statements after it do not run.
    enum class Outcome { Ok, Attention, Dropped, Closed, Ended };

    bool ReadMessage(RawMessage& out);
    bool FillFromSocket(int timeoutMs);  // false on EOF or error
    bool SendAll(const Bytes& bytes);
    bool SendTokens(const Bytes& stream, bool eom = true);
    bool DoLogin();
    bool SendLoginFailure(const std::vector<Message>& messages);
    void HandleBatch(const std::string& text, bool asRpc);
    void HandleRpc(const RpcRequest& rpc);
    Outcome RunStatement(const ParsedStatement& st, TokenWriter& w, bool last, bool rpcStyle);
    Outcome RunExec(const ExecStatement& e, const std::string& text, TokenWriter& w, bool last);
    Outcome WriteOutput(const CallOutput& out, TokenWriter& w, bool isProc, bool last, int dropAfterRows);
    Outcome ApplyFault(const std::string& procedure, const std::string& database, const std::string& text,
                       int& dropAfterRows, std::optional<Message>& error, bool* endsBatch = nullptr);
    Outcome SleepWatchingAttention(int ms);
    void SendAttentionAck();
    Message Msg(int number, int severity, int state, std::string text) const;
    void Log(const std::string& line) const;

    int fd_;
    const Catalogue& catalogue_;
    std::uint16_t spid_;
    const std::atomic<bool>& stopping_;
    SessionOptions options_;
    MessageAssembler assembler_;
    std::deque<RawMessage> pending_;
    int tds_ = 0x74;
    std::size_t packetSize_ = 4096;
    const Server* server_ = nullptr;
    const vellumark::standin::Login* login_ = nullptr;
    std::string currentDb_;
    bool dropped_ = false;
};

}  // namespace vellumark::standin
