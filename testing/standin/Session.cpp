/*
 * Serves one TDS client connection: an optional prelogin with TLS, then LOGIN7, then a loop of SQL
 * batches, RPCs, attentions and transaction-manager requests answered from the shared catalogue.
 * Incoming bytes go from RecvRaw into raw_, pass through the TLS channel when one is active, and
 * are reassembled into whole messages queued in pending_. Replies are built with a TokenWriter and
 * leave through SendTokens, Packetize and SendAll. Statements run through RunStatement and
 * RunExec, which consult the server's faults to inject errors, delays, early batch ends or dropped
 * connections. Each step returns an Outcome, so the batch loop can acknowledge an attention, stop,
 * or mark the session dropped.
 */
#include "Session.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <thread>

#include "Bytes.h"
#include "CatalogueCalls.h"
#include "ExtendedProperties.h"
#include "QueryEngine.h"

namespace vellumark::standin {

namespace {

// These are the current-command values placed in DONE tokens: kCmdSelect after a result set,
// kCmdExecute in the DONEPROC that closes a procedure call.
constexpr std::uint16_t kCmdSelect = 0xC1;
constexpr std::uint16_t kCmdExecute = 0xE0;

// Picks the four version bytes sent in LOGINACK from the catalogue's version year. Any year from
// 2012 on gets the 2012 bytes; 2008 and 2010 both get v2008.
const std::uint8_t* ProgVersion(int version) {
    static const std::uint8_t v2000[4] = {8, 0, 0x07, 0xF7};   // 8.00.2039
    static const std::uint8_t v2005[4] = {9, 0, 0x13, 0x88};   // 9.00.5000
    static const std::uint8_t v2008[4] = {10, 0, 0x15, 0x7C};  // 10.0.5500
    static const std::uint8_t v2012[4] = {11, 0, 0x1B, 0x59};  // 11.0.7001
    if (version < 2005) return v2000;
    if (version < 2008) return v2005;
    if (version < 2012) return v2008;
    return v2012;
}

}  // namespace

Session::Session(int fd, const Catalogue& catalogue, std::uint16_t spid,
                 const std::atomic<bool>& stopping, SessionOptions options)
    : fd_(fd),
      catalogue_(catalogue),
      spid_(spid),
      stopping_(stopping),
      options_(std::move(options)) {}

Session::~Session() {
    // counted_ is set only when DoLogin took a slot under a 'user connections' limit, so ending
    // the session gives that slot back.
    if (counted_) --*counted_;
}

void Session::Log(const std::string& line) const {
    if (!options_.verbose) return;
    // One write for the whole line (a batch's text may span many), so that the lines of
    // sessions on other threads never cut into it.
    const std::string text = "[spid " + std::to_string(spid_) + "] " + line + "\n";
    // write may take only part of the text or be interrupted. The loop resumes at the first
    // unwritten byte and gives up on any other error or on a zero-byte write.
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(2, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
}

Message Session::Msg(int number, int severity, int state, std::string text) const {
    Message m;
    m.number = number;
    m.severity = severity;
    m.state = state;
    m.text = std::move(text);
    return m;
}

ReceivedBytesRecorder::ReceivedBytesRecorder(const std::string& path)
    : out_(path, std::ios::binary | std::ios::trunc) {
    // The file is truncated on open. Append locks because sessions on several threads may append
    // to the same recorder.
    if (!out_) throw std::runtime_error("cannot write " + path);
}

void ReceivedBytesRecorder::Append(const std::uint8_t* data, std::size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    out_.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n));
    // Flushing after each chunk keeps the file complete up to the last bytes received, even if the
    // process stops abruptly.
    out_.flush();
}

// The session option wins over the server's catalogue setting; an absent or unparsable catalogue
// setting means NotSupported.
EncryptionSetting EffectiveEncryption(const SessionOptions& options, const Server& server) {
    if (options.encryption) return *options.encryption;
    if (auto s = ParseEncryptionSetting(server.encryption)) return *s;
    return EncryptionSetting::NotSupported;
}

// Returns false only when the peer closed or recv or poll failed. A timeout or EINTR returns true
// with nothing added, so callers loop and recheck stopping_.
bool Session::RecvRaw(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    int r = ::poll(&p, 1, timeoutMs);
    if (r < 0) return errno == EINTR;
    if (r == 0) return true;
    std::uint8_t buf[16384];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return false;
    // Recording happens before any decryption, so the file holds exactly the bytes that arrived on
    // the wire.
    if (options_.recorder) options_.recorder->Append(buf, static_cast<std::size_t>(n));
    raw_.insert(raw_.end(), buf, buf + n);
    return true;
}

bool Session::FillFromSocket(int timeoutMs) {
    // The socket is read only when raw_ is empty. Bytes that ReadRawPacket left after the last
    // whole packet of the handshake are used first.
    if (raw_.empty() && !RecvRaw(timeoutMs)) return false;
    if (raw_.empty()) return true;
    // Under TLS the ciphertext goes to the channel, and only the plaintext it yields reaches the
    // assembler.
    if (tls_) {
        tls_->Feed(raw_.data(), raw_.size());
        raw_.clear();
        Bytes plain = tls_->ReadAvailable();
        assembler_.Feed(plain.data(), plain.size());
    } else {
        assembler_.Feed(raw_.data(), raw_.size());
        raw_.clear();
    }
    while (auto m = assembler_.Next()) pending_.push_back(std::move(*m));
    return true;
}

// Cuts whole TDS packets straight out of raw_, bypassing TLS and the assembler, because the
// handshake's records arrive wrapped in PRELOGIN packets. header.length includes the header, so
// the payload is the bytes from kPacketHeaderSize up to length.
bool Session::ReadRawPacket(PacketHeader& header, Bytes& payload) {
    for (;;) {
        if (raw_.size() >= kPacketHeaderSize) {
            header = ParsePacketHeader(raw_.data(), raw_.size());
            if (raw_.size() >= header.length) {
                payload.assign(raw_.begin() + kPacketHeaderSize, raw_.begin() + header.length);
                raw_.erase(raw_.begin(), raw_.begin() + header.length);
                return true;
            }
        }
        // stopping_ is checked only while a packet is incomplete, and each read waits at most 200
        // ms, so a server stop is noticed.
        if (stopping_) return false;
        if (!RecvRaw(200)) return false;
    }
}

// The handshake's records travel as the payload of PRELOGIN packets, both ways. What follows
// it on the socket is TLS records without TDS framing.
bool Session::RunTlsHandshake() {
    tls_ = std::make_unique<TlsChannel>(*options_.tls);
    for (;;) {
        PacketHeader header;
        Bytes payload;
        if (!ReadRawPacket(header, payload)) return false;
        if (header.type != kPacketPrelogin)
            throw ProtocolError("the TLS handshake must come in PRELOGIN packets");
        tls_->Feed(payload.data(), payload.size());
        // Handshake returns true once the handshake is complete; whatever that last call produced
        // is still sent before the loop ends.
        const bool done = tls_->Handshake();
        Bytes out = tls_->TakeOutgoing();
        // Sent with packet size 4096 and spid 0; the negotiated packet size only applies after
        // LOGIN7.
        if (!out.empty() && !SendRaw(Packetize(out, kPacketPrelogin, 4096, 0))) return false;
        if (done) break;
    }
    Log("TLS " + tls_->Describe() +
        (encryption_ == SessionEncryption::LoginOnly ? ", for the login only"
                                                     : ", for the whole session"));
    return true;
}

bool Session::ReadMessage(RawMessage& out) {
    // Checks stopping_ every 200 ms. Returns false on server stop or a closed connection, which
    // ends Run's loop.
    while (pending_.empty()) {
        if (stopping_) return false;
        if (!FillFromSocket(200)) return false;
    }
    out = std::move(pending_.front());
    pending_.pop_front();
    return true;
}

bool Session::SendAll(const Bytes& bytes) {
    // Once tls_ is set, each outgoing buffer is encrypted in one write, and the resulting records
    // are sent without TDS framing.
    if (!tls_) return SendRaw(bytes);
    tls_->Write(bytes);
    return SendRaw(tls_->TakeOutgoing());
}

bool Session::SendRaw(const Bytes& bytes) {
    std::size_t off = 0;
    while (off < bytes.size()) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; the failure comes back as a false
        // return instead.
        ssize_t n = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        off += static_cast<std::size_t>(n);
    }
    return true;
}

bool Session::SendTokens(const Bytes& stream, bool eom) {
    // eom is false when more of the same reply will be sent afterwards.
    return SendAll(Packetize(stream, kPacketTabularResult, packetSize_, spid_, eom));
}

void Session::Run() {
    try {
        // A failed or refused login ends the session without reading any further messages.
        if (!DoLogin()) return;
        RawMessage m;
        while (ReadMessage(m)) {
            // Parsing depends on tds_, the version agreed at login.
            ClientMessage msg = ParseClientMessage(m, tds_);
            if (auto* b = std::get_if<SqlBatchRequest>(&msg)) {
                Log("batch: " + b->text);
                HandleBatch(b->text, false);
            } else if (auto* r = std::get_if<RpcRequest>(&msg)) {
                Log("rpc: " + r->procName);
                HandleRpc(*r);
            } else if (std::holds_alternative<AttentionRequest>(msg)) {
                // An attention arriving between requests is acknowledged at once; during a fault
                // delay, SleepWatchingAttention takes it instead.
                SendAttentionAck();
            } else if (std::holds_alternative<TransactionManagerRequest>(msg)) {
                // A transaction-manager request is answered with one final DONE and changes
                // nothing in the session.
                TokenWriter w(tds_, server_->name);
                w.Done(kTokenDone, kDoneFinal, 0, 0);
                SendTokens(w.Data());
            } else {
                Log("unexpected message type; closing");
                return;
            }
            // dropped_ means a fault cut the connection in mid-answer; the socket is already shut
            // down, so reading on would only fail.
            if (dropped_) return;
        }
    } catch (const ProtocolError& e) {
        Log(std::string("protocol error, closing: ") + e.what());
    } catch (const std::exception& e) {
        Log(std::string("error, closing: ") + e.what());
    }
}

void Session::SendAttentionAck() {
    // server_ is null until LOGIN7 has been handled, so an attention or failure before that uses
    // an empty server name.
    TokenWriter w(tds_, server_ ? server_->name : std::string());
    w.Done(kTokenDone, kDoneAttn, 0, 0);
    SendTokens(w.Data());
}

// Always returns false, so DoLogin can return its result directly and Run ends the session.
bool Session::SendLoginFailure(const std::vector<Message>& messages) {
    TokenWriter w(tds_, server_ ? server_->name : std::string());
    for (const auto& m : messages) w.MessageToken(m);
    w.Done(kTokenDone, kDoneError, 0, 0);
    SendTokens(w.Data());
    return false;
}

bool Session::DoLogin() {
    RawMessage m;
    if (!ReadMessage(m)) return false;
    // PRELOGIN is optional. A client may open with LOGIN7 directly, which is checked after this
    // block.
    if (m.type == kPacketPrelogin) {
        PreloginRequest prelogin = ParsePrelogin(m.payload);
        // The target server name is not known before LOGIN7, so encryption follows the forced
        // server or else the catalogue's first server.
        const Server& s = options_.forcedServer.empty()
                              ? catalogue_.servers.front()
                              : catalogue_.PickServer(options_.forcedServer);
        EncryptionSetting setting = EffectiveEncryption(options_, s);
        if (!options_.tls) setting = EncryptionSetting::NotSupported;  // no certificate
        std::optional<std::uint8_t> clientEncryption;
        // Option 1 carries the client's encryption byte; if it is absent or empty,
        // clientEncryption stays unset.
        if (auto it = prelogin.options.find(1); it != prelogin.options.end() && !it->second.empty())
            clientEncryption = it->second[0];
        const EncryptionAnswer answer = NegotiateEncryption(setting, clientEncryption);
        // Only the first byte depends on the version year, in bands: before 2005 gives 8,
        // 2005–2007 gives 9, 2008–2011 gives 10, later gives 11. The other bytes are fixed.
        std::uint8_t version[6] = {static_cast<std::uint8_t>(s.version < 2005   ? 8
                                                             : s.version < 2008 ? 9
                                                             : s.version < 2012 ? 10
                                                                                : 11),
                                   0,
                                   0x07,
                                   0xF7,
                                   0,
                                   0};
        Log("prelogin: client encryption " +
            (clientEncryption ? std::to_string(*clientEncryption) : std::string("(none)")) +
            ", server " + EncryptionSettingName(setting) + ", answer " +
            std::to_string(answer.reply));
        // Sent even when the answer is Refused, so the client receives the reply before the
        // connection closes.
        if (!SendAll(Packetize(PreloginResponsePayload(version, answer.reply), kPacketTabularResult,
                               4096, 0)))
            return false;
        if (answer.outcome == SessionEncryption::Refused) {
            Log("the server requires encryption and the client cannot do it; closing");
            return false;
        }
        encryption_ = answer.outcome;
        // LoginOnly and Full both need the handshake before LOGIN7 is read, because the LOGIN7
        // then arrives encrypted.
        if ((encryption_ == SessionEncryption::LoginOnly ||
             encryption_ == SessionEncryption::Full) &&
            !RunTlsHandshake())
            return false;
        if (!ReadMessage(m)) return false;
    }
    // Also reached when the first message was neither PRELOGIN nor LOGIN7.
    if (m.type != kPacketLogin7) {
        Log("first message is not LOGIN7; closing");
        return false;
    }
    Login7Request req = ParseLogin7(m.payload);
    // The LOGIN7 has already been decrypted into pending_. Dropping the channel here makes every
    // later read and write use the socket in the clear.
    if (encryption_ == SessionEncryption::LoginOnly) tls_.reset();  // the rest goes in the clear
    // A forced server overrides the server name the client asked for.
    server_ = options_.forcedServer.empty() ? &catalogue_.PickServer(req.serverName)
                                            : &catalogue_.PickServer(options_.forcedServer);
    // The agreed version is the lower of the client's and the server's maximum; the high nibble is
    // the major and the low nibble the minor, as the log line prints.
    tds_ = std::min(TdsMajorMinorFromLogin(req.tdsVersion), server_->MaxTds());
    // Sizes outside 512 to 32767 keep the default; the size in use is reported back in the
    // packet-size ENVCHANGE.
    if (req.packetSize >= 512 && req.packetSize <= 32767) packetSize_ = req.packetSize;
    Log("login: user '" + req.userName + "', server '" + req.serverName + "' -> " + server_->name +
        ", database '" + req.database + "', TDS " + std::to_string(tds_ >> 4) + "." +
        std::to_string(tds_ & 0xF));
    bool is2005 = server_->Is2005Class();

    // Integrated security with no user name is refused. Only named logins are checked against the
    // catalogue, by exact password.
    if (req.userName.empty() && req.integratedSecurity)
        return SendLoginFailure(
            {Msg(18452, 14, 1,
                 "Login failed. The login is from an untrusted domain and cannot be "
                 "used with Windows authentication.")});
    const vellumark::standin::Login* login = server_->FindLogin(req.userName);
    if (!login || login->password != req.password)
        return SendLoginFailure(
            {Msg(18456, 14, 1, "Login failed for user '" + req.userName + "'.")});
    // An empty database in LOGIN7 means the login's default database, and its failure gives 4064
    // instead of 4060.
    std::string dbName = req.database.empty() ? login->defaultDatabase : req.database;
    const Database* db = server_->FindDatabase(dbName);
    if (!db || !db->online) {
        // 2005-class servers word 4060 differently from older ones and also add 18456.
        std::vector<Message> msgs;
        if (req.database.empty()) {
            msgs.push_back(Msg(4064, 11, 1, "Cannot open user default database. Login failed."));
        } else if (is2005) {
            msgs.push_back(Msg(4060, 11, 1,
                               "Cannot open database \"" + dbName +
                                   "\" requested by the login. The login failed."));
        } else {
            msgs.push_back(
                Msg(4060, 11, 1,
                    "Cannot open database requested in login '" + dbName + "'. Login fails."));
        }
        if (is2005)
            msgs.push_back(Msg(18456, 14, 1, "Login failed for user '" + req.userName + "'."));
        return SendLoginFailure(msgs);
    }
    // Past the 'user connections' setting the server closes the connection at login.
    if (server_->userConnections > 0) {
        // The increment counts this session before comparing. With a limit of 2 and 2 already
        // connected, the count reaches 3, is undone, and the login fails with 17809.
        if (++*server_->connected > server_->userConnections) {
            --*server_->connected;
            return SendLoginFailure(
                {Msg(17809, 20, 1,
                     "Could not connect because the maximum number of '" +
                         std::to_string(server_->userConnections) +
                         "' user connections has already been reached. The system administrator "
                         "can use sp_configure to increase the maximum value. The connection has "
                         "been closed.")});
        }
        // Keeping the counter lets the destructor release the slot however the session later ends.
        counted_ = server_->connected;
    }
    login_ = login;
    currentDb_ = db->name;

    // The success reply is one send: the database change with its info message, the collation only
    // from TDS 7.1 on, the language change, LOGINACK, the packet-size change and a final DONE.
    TokenWriter w(tds_, server_->name);
    w.EnvChange(1, db->name, "master");
    w.MessageToken(
        Msg(5701, is2005 ? 10 : 0, 1, "Changed database context to '" + db->name + "'."));
    if (tds_ >= 0x71) w.EnvChangeCollation();
    w.EnvChange(2, "us_english", "");
    w.MessageToken(Msg(5703, is2005 ? 10 : 0, 1, "Changed language setting to us_english."));
    w.LoginAck(LoginAckVersion(tds_), "Microsoft SQL Server", ProgVersion(server_->version));
    w.EnvChange(4, std::to_string(packetSize_), "4096");
    w.Done(kTokenDone, kDoneFinal, 0, 0);
    return SendTokens(w.Data());
}

// Waits up to ms milliseconds while reading the socket in slices of at most 50 ms, so an attention
// already queued or arriving during the wait ends it early. The attention is removed from pending_
// so Run does not acknowledge it twice.
Session::Outcome Session::SleepWatchingAttention(int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
            if (it->type == kPacketAttention) {
                pending_.erase(it);
                return Outcome::Attention;
            }
        }
        if (stopping_) return Outcome::Closed;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        until - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) return Outcome::Ok;
        // FillFromSocket queues every message, not only attentions; the others stay in pending_
        // for Run to read after the batch.
        if (!FillFromSocket(static_cast<int>(std::min<long long>(left, 50))))
            return Outcome::Closed;
    }
}

// Checks each of the server's faults in order, and every match applies. Later matches overwrite
// error and dropAfterRows, and their delays add up. Empty procedure, database or contains fields
// match anything; database and text compare case-insensitively, procedure exactly.
Session::Outcome Session::ApplyFault(const std::string& procedure, const std::string& database,
                                     const std::string& text, int& dropAfterRows,
                                     std::optional<Message>& error, bool* endsBatch) {
    for (const Fault& f : server_->faults) {
        if (!f.procedure.empty() && f.procedure != procedure) continue;
        if (!f.database.empty() && !IEquals(f.database, database)) continue;
        if (!f.contains.empty() && Lower(text).find(Lower(f.contains)) == std::string::npos)
            continue;
        Log("fault applies to: " + text);
        if (f.error) error = f.error;
        // endsBatch is null for callers that never end a batch early, such as USE.
        if (endsBatch && f.EndsBatch()) *endsBatch = true;
        if (f.dropAfterRows >= 0) dropAfterRows = f.dropAfterRows;
        if (f.delayMs > 0) {
            Outcome o = SleepWatchingAttention(f.delayMs);
            // An attention or a closed connection during the delay stops the remaining faults from
            // being checked.
            if (o != Outcome::Ok) return o;
        }
    }
    return Outcome::Ok;
}

// Writes messages and result sets in their order. Rows inside a procedure end with DONEINPROC,
// others with DONE and the row count, marked more unless last. A procedure closes with a return
// status and DONEPROC. A plain statement adds a bare DONE only when it produced no result set or
// failed.
Session::Outcome Session::WriteOutput(const CallOutput& out, TokenWriter& w, bool isProc, bool last,
                                      int dropAfterRows) {
    std::uint16_t more = last ? 0 : kDoneMore;
    bool sawResult = false;
    for (const auto& item : out.items) {
        if (auto m = std::get_if<Message>(&item)) {
            w.MessageToken(*m);
            continue;
        }
        const ResultSet& rs = std::get<ResultSet>(item);
        w.ColMetadata(rs.columns);
        std::uint64_t n = 0;
        for (const auto& row : rs.rows) {
            // With dropAfterRows 3, the metadata and three rows of the first result set are
            // written. Everything so far is then flushed without end-of-message, and the socket is
            // shut down.
            if (dropAfterRows >= 0 && static_cast<int>(n) >= dropAfterRows) {
                SendTokens(w.Data(), false);
                ::shutdown(fd_, SHUT_RDWR);
                return Outcome::Dropped;
            }
            w.Row(rs.columns, row);
            ++n;
        }
        sawResult = true;
        if (isProc)
            w.Done(kTokenDoneInProc, kDoneMore | kDoneCount, kCmdSelect, n);
        else
            w.Done(kTokenDone, static_cast<std::uint16_t>(kDoneCount | more), kCmdSelect, n);
    }
    // With dropAfterRows 5 and a single 3-row result, all 3 rows go out before the drop.
    if (dropAfterRows >= 0) {  // nothing to cut in: drop after what was produced
        SendTokens(w.Data(), false);
        ::shutdown(fd_, SHUT_RDWR);
        return Outcome::Dropped;
    }
    std::uint16_t err = out.failed ? kDoneError : 0;
    if (isProc) {
        w.ReturnStatus(out.returnStatus);
        w.Done(kTokenDoneProc, static_cast<std::uint16_t>(more | err), kCmdExecute, 0);
    } else if (!sawResult || out.failed) {
        w.Done(kTokenDone, static_cast<std::uint16_t>(more | err), 0, 0);
    }
    return Outcome::Ok;
}

// Resolves a name of one to three parts; a database part switches db for this call only, and more
// parts give 2812. Extended-property and system procedures run only without an owner or under dbo
// or sys, and msdb-only ones only in msdb. Any other name must be a catalogue Procedure, which
// returns no rows.
Session::Outcome Session::RunExec(const ExecStatement& e, const std::string& text, TokenWriter& w,
                                  bool last) {
    const auto& parts = e.nameParts;
    std::string procName = parts.back();
    std::string lower = Lower(procName);
    std::string owner = parts.size() >= 2 ? parts[parts.size() - 2] : "";
    const Database* db = server_->FindDatabase(currentDb_);
    CallOutput out;
    // Errors found before the procedure runs are sent as statement errors, with no DONEPROC.
    auto batchError = [&](Message m) {
        CallOutput o;
        o.Add(std::move(m));
        return WriteOutput(o, w, false, last, -1);
    };
    // An empty database part keeps the current database.
    if (parts.size() >= 3 && !parts[parts.size() - 3].empty()) {
        db = server_->FindDatabase(parts[parts.size() - 3]);
        if (!db)
            return batchError(
                Msg(911, 16, 1,
                    "Database '" + parts[parts.size() - 3] +
                        "' does not exist. Make sure that the name is entered correctly."));
        if (!db->online)
            return batchError(Msg(
                942, 14, 4, "Database '" + db->name + "' cannot be opened because it is offline."));
    }
    if (parts.size() > 3)
        return batchError(
            Msg(2812, 16, 62, "Could not find stored procedure '" + e.displayName + "'."));
    int dropAfterRows = -1;
    std::optional<Message> faultError;
    bool endsBatch = false;
    // Faults are matched on the lower-cased procedure name and the database the call resolves to.
    Outcome o = ApplyFault(lower, db->name, text, dropAfterRows, faultError, &endsBatch);
    if (o != Outcome::Ok) return o;
    CallContext ctx{*server_, *db, *login_};
    bool ownerOk = owner.empty() || IEquals(owner, "dbo") || IEquals(owner, "sys");
    if (IsExtendedPropertyProcedure(lower) && ownerOk) {
        // The catalogue is the server's own (StandinServer holds it as a value); sessions see it
        // const because these three procedures are the only writers, under their lock.
        out = RunExtendedPropertyProcedure(*server_, const_cast<Database&>(*db), lower, e.args);
        return WriteOutput(out, w, true, last, dropAfterRows);
    }
    if (IsSystemProcedure(lower) && ownerOk &&
        (!IsMsdbProcedure(lower) || IEquals(db->name, "msdb"))) {
        // A matching fault error replaces the procedure's run: the message carries the procedure
        // name and the return status is 1.
        if (faultError) {
            Message m = *faultError;
            m.procName = lower;
            out.Add(m);
            out.returnStatus = 1;
            if (endsBatch) {
                // The batch stops here: this procedure's DONEPROC is the last token.
                out.failed = true;
                o = WriteOutput(out, w, true, true, dropAfterRows);
                // Ended makes HandleBatch stop after this statement; a Dropped outcome from
                // writing passes through unchanged.
                return o == Outcome::Ok ? Outcome::Ended : o;
            }
        } else {
            out = RunSystemProcedure(ctx, lower, e.args);
        }
        return WriteOutput(out, w, true, last, dropAfterRows);
    }
    // A procedure of the catalogue: it runs and returns nothing.
    int idx = owner.empty() ? ResolveObject(ctx, {procName}) : db->Find(owner, procName);
    if (idx >= 0 && db->objects[static_cast<std::size_t>(idx)].kind == ObjectKind::Procedure)
        return WriteOutput(out, w, true, last, dropAfterRows);
    return batchError(
        Msg(2812, 16, 62, "Could not find stored procedure '" + e.displayName + "'."));
}

Session::Outcome Session::RunStatement(const ParsedStatement& st, TokenWriter& w, bool last,
                                       bool rpcStyle) {
    (void)rpcStyle;
    if (auto* e = std::get_if<ExecStatement>(&st.statement)) return RunExec(*e, st.text, w, last);
    if (auto* u = std::get_if<UseStatement>(&st.statement)) {
        CallOutput out;
        const Database* db = server_->FindDatabase(u->database);
        if (!db) {
            out.Add(Msg(911, 16, 1,
                        "Database '" + u->database +
                            "' does not exist. Make sure that the name is entered correctly."));
            return WriteOutput(out, w, false, last, -1);
        }
        if (!db->online) {
            out.Add(Msg(942, 14, 4,
                        "Database '" + db->name + "' cannot be opened because it is offline."));
            return WriteOutput(out, w, false, last, -1);
        }
        int drop = -1;
        std::optional<Message> err;
        // USE statements match faults whose procedure is 'use'; a fault error replaces the
        // database change.
        Outcome o = ApplyFault("use", db->name, st.text, drop, err);
        if (o != Outcome::Ok) return o;
        if (err) {
            out.Add(*err);
            return WriteOutput(out, w, false, last, -1);
        }
        // The ENVCHANGE carries the new and the old database names, so currentDb_ is updated only
        // after both tokens are written.
        w.EnvChange(1, db->name, currentDb_);
        w.MessageToken(Msg(5701, server_->Is2005Class() ? 10 : 0, 1,
                           "Changed database context to '" + db->name + "'."));
        currentDb_ = db->name;
        w.Done(kTokenDone, last ? kDoneFinal : kDoneMore, 0, 0);
        return Outcome::Ok;
    }
    if (auto* s = std::get_if<SelectStatement>(&st.statement)) {
        const Database* db = server_->FindDatabase(currentDb_);
        // A SELECT matches faults on the lower-cased last part of its FROM name, or on 'select'
        // when there is no FROM.
        std::string procedure = s->from ? Lower(s->from->nameParts.back()) : "select";
        int drop = -1;
        std::optional<Message> err;
        bool endsBatch = false;
        Outcome o = ApplyFault(procedure, db->name, st.text, drop, err, &endsBatch);
        if (o != Outcome::Ok) return o;
        CallOutput out;
        if (err)
            out.Add(*err);
        else
            out = RunSelect(
                QueryContext{*server_, *db, *login_, spid_, encryption_ == SessionEncryption::Full},
                *s);
        if (err && endsBatch) {
            out.failed = true;
            o = WriteOutput(out, w, false, true, drop);
            return o == Outcome::Ok ? Outcome::Ended : o;
        }
        return WriteOutput(out, w, false, last, drop);
    }
    // SET, transactions and the like: nothing to answer but the final DONE.
    if (last) w.Done(kTokenDone, kDoneFinal, 0, 0);
    return Outcome::Ok;
}

// Runs a batch of SQL text, or the text given to sp_executesql, into one TokenWriter. As an RPC,
// no statement is marked last, and the batch closes with a return status and DONEPROC. A parse
// error answers with the message and an error DONE or DONEPROC without running anything.
void Session::HandleBatch(const std::string& text, bool asRpc) {
    ParsedBatch batch = ParseBatch(text);
    TokenWriter w(tds_, server_->name);
    if (batch.error) {
        Message m = Msg(batch.error->number, batch.error->severity, 1, batch.error->text);
        w.MessageToken(m);
        if (asRpc) {
            w.ReturnStatus(1);
            w.Done(kTokenDoneProc, kDoneError, kCmdExecute, 0);
        } else {
            w.Done(kTokenDone, kDoneError, 0, 0);
        }
        SendTokens(w.Data());
        return;
    }
    if (batch.statements.empty()) {
        if (asRpc) {
            w.ReturnStatus(0);
            w.Done(kTokenDoneProc, kDoneFinal, kCmdExecute, 0);
        } else {
            w.Done(kTokenDone, kDoneFinal, 0, 0);
        }
        SendTokens(w.Data());
        return;
    }
    for (std::size_t i = 0; i < batch.statements.size(); ++i) {
        // With three statements outside an RPC, only the third is last, so only its DONE is final.
        bool last = (i + 1 == batch.statements.size()) && !asRpc;
        Outcome o = RunStatement(batch.statements[i], w, last, asRpc);
        if (o == Outcome::Attention) {
            // Tokens written but not yet sent are discarded; only the attention acknowledgement
            // goes out.
            SendAttentionAck();
            return;
        }
        if (o == Outcome::Dropped) {
            // Nothing more is sent; Run sees dropped_ and ends the session.
            dropped_ = true;
            return;
        }
        if (o == Outcome::Closed) return;
        if (o == Outcome::Ended) break;
        // Stream what is ready so that large answers do not pile up in memory.
        if (w.Size() > (1u << 20) && i + 1 < batch.statements.size()) {
            SendTokens(w.Data(), false);
            w.Data().clear();
        }
    }
    if (asRpc) {
        w.ReturnStatus(0);
        w.Done(kTokenDoneProc, kDoneFinal, kCmdExecute, 0);
    }
    SendTokens(w.Data());
}

// sp_executesql, by id or by name, runs its first parameter as a batch; its other parameters are
// not bound. Any other RPC becomes an ExecStatement whose arguments are the RPC's parameters, and
// it runs as the last statement of its own reply.
void Session::HandleRpc(const RpcRequest& rpc) {
    std::string name = Lower(rpc.procName);
    if (rpc.procId == 10 || name == "sp_executesql") {  // 10 = sp_executesql
        std::string text = rpc.params.empty() ? std::string() : rpc.params[0].value;
        HandleBatch(text, true);
        return;
    }
    TokenWriter w(tds_, server_->name);
    if (rpc.unsupportedType || rpc.procName.empty()) {
        w.MessageToken(
            Msg(2812, 16, 62, "Could not find stored procedure '" + rpc.procName + "'."));
        w.Done(kTokenDoneProc, kDoneError, kCmdExecute, 0);
        SendTokens(w.Data());
        return;
    }
    ExecStatement e;
    e.nameParts = SplitObjectName(rpc.procName);
    // When the name does not split, the whole name is used as a single part.
    if (e.nameParts.empty()) e.nameParts = {rpc.procName};
    e.displayName = rpc.procName;
    for (const auto& p : rpc.params) {
        ExecArg a;
        a.name = p.name;
        // Null takes precedence over number, so a null numeric parameter is passed as Null.
        a.kind = p.isNull ? ExecArg::Kind::Null
                          : (p.isNumber ? ExecArg::Kind::Number : ExecArg::Kind::Text);
        a.text = p.value;
        a.output = p.output;
        e.args.push_back(a);
    }
    // The text given for fault matching is 'EXEC ' plus the name, so faults with a 'contains'
    // field can match RPC calls too.
    Outcome o = RunExec(e, "EXEC " + rpc.procName, w, true);
    if (o == Outcome::Attention) {
        SendAttentionAck();
        return;
    }
    if (o == Outcome::Dropped) {
        dropped_ = true;
        return;
    }
    if (o == Outcome::Closed) return;
    SendTokens(w.Data());
}

}  // namespace vellumark::standin
