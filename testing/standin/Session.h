#pragma once
// One client connection: PRELOGIN, LOGIN7 checked against the catalogue's logins, then SQL
// batches and RPCs answered from the catalogue, ATTENTION acknowledged, fault flags applied.
// A malformed message closes this connection only.

#include <atomic>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Catalogue.h"
#include "Statement.h"
#include "TdsPacket.h"
#include "TdsWriter.h"
#include "Tls.h"

namespace vellumark::standin {

// Every byte the clients send, as it arrived on the socket (before any decryption), appended to
// one file: what someone watching the network would see of the client's side.
class ReceivedBytesRecorder {
  public:
    explicit ReceivedBytesRecorder(const std::string& path);
    void Append(const std::uint8_t* data, std::size_t n);

  private:
    std::mutex mutex_;
    std::ofstream out_;
};

struct SessionOptions {
    std::string forcedServer;  // serve this server whatever the login names (empty: by name)
    bool verbose = false;
    // The encryption setting for every server, overriding the catalogue's "encryption".
    std::optional<EncryptionSetting> encryption;
    std::shared_ptr<TlsContext> tls;  // the certificate; needed when a server offers encryption
    std::shared_ptr<ReceivedBytesRecorder> recorder;
};

// The setting that applies to `server`: the command line's, else the catalogue's, else none.
EncryptionSetting EffectiveEncryption(const SessionOptions& options, const Server& server);

class Session {
  public:
    Session(int fd, const Catalogue& catalogue, std::uint16_t spid,
            const std::atomic<bool>& stopping, SessionOptions options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    // Serves the connection until the client leaves, an error closes it, or the server stops.
    void Run();

  private:
    // Ended: an error ended the batch; the statements after it do not run.
    enum class Outcome { Ok, Attention, Dropped, Closed, Ended };

    bool ReadMessage(RawMessage& out);
    bool FillFromSocket(int timeoutMs);  // false on EOF or error
    bool SendAll(const Bytes& bytes);    // through TLS while it carries the session
    bool SendRaw(const Bytes& bytes);
    bool SendTokens(const Bytes& stream, bool eom = true);
    bool DoLogin();
    bool RunTlsHandshake();
    bool ReadRawPacket(PacketHeader& header, Bytes& payload);
    bool RecvRaw(int timeoutMs);  // appends to raw_; false on EOF or error
    bool SendLoginFailure(const std::vector<Message>& messages);
    void HandleBatch(const std::string& text, bool asRpc);
    void HandleRpc(const RpcRequest& rpc);
    Outcome RunStatement(const ParsedStatement& st, TokenWriter& w, bool last, bool rpcStyle);
    Outcome RunExec(const ExecStatement& e, const std::string& text, TokenWriter& w, bool last);
    Outcome WriteOutput(const CallOutput& out, TokenWriter& w, bool isProc, bool last,
                        int dropAfterRows);
    Outcome ApplyFault(const std::string& procedure, const std::string& database,
                       const std::string& text, int& dropAfterRows, std::optional<Message>& error,
                       bool* endsBatch = nullptr);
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
    // The server whose count of logged-in sessions this one is in, if any.
    std::shared_ptr<std::atomic<int>> counted_;
    std::string currentDb_;
    bool dropped_ = false;
    std::unique_ptr<TlsChannel> tls_;  // set while TLS carries the traffic
    Bytes raw_;                        // socket bytes not yet handed on
    SessionEncryption encryption_ = SessionEncryption::None;
};

}  // namespace vellumark::standin
