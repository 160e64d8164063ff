// Encryption between a client and the stand-in: the PRELOGIN negotiation as SQL Server answers
// it, and FreeTDS's tsql connecting in each of its modes to a server that has no certificate,
// offers encryption or forces it. What crossed the socket is recorded by the stand-in before
// decryption, so each case also shows whether the password could be read off the network.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Tls.h"
#include "support/Programs.h"
#include "support/Standin.h"

using namespace vellumark::testing;
using namespace vellumark::standin;

namespace {

constexpr const char* kPassword = "Lighthouse#2006";

TEST(StandinEncryption, NegotiationFollowsTheServerSettingAndTheClientsByte) {
    struct Case {
        EncryptionSetting server;
        std::optional<std::uint8_t> client;
        std::uint8_t reply;
        SessionEncryption outcome;
    };
    const Case cases[] = {
        {EncryptionSetting::NotSupported, kEncryptOff, kEncryptNotSup, SessionEncryption::None},
        {EncryptionSetting::NotSupported, kEncryptOn, kEncryptNotSup, SessionEncryption::None},
        {EncryptionSetting::NotSupported, std::nullopt, kEncryptNotSup, SessionEncryption::None},
        {EncryptionSetting::Off, kEncryptOff, kEncryptOff, SessionEncryption::LoginOnly},
        {EncryptionSetting::Off, kEncryptOn, kEncryptOn, SessionEncryption::Full},
        {EncryptionSetting::Off, kEncryptReq, kEncryptOn, SessionEncryption::Full},
        {EncryptionSetting::Off, kEncryptNotSup, kEncryptNotSup, SessionEncryption::None},
        {EncryptionSetting::Off, std::nullopt, kEncryptNotSup, SessionEncryption::None},
        {EncryptionSetting::On, kEncryptOff, kEncryptOn, SessionEncryption::Full},
        {EncryptionSetting::On, kEncryptOn, kEncryptOn, SessionEncryption::Full},
        {EncryptionSetting::On, kEncryptNotSup, kEncryptReq, SessionEncryption::Refused},
        {EncryptionSetting::On, std::nullopt, kEncryptReq, SessionEncryption::Refused},
        // The client-certificate bit does not change the answer.
        {EncryptionSetting::Off, static_cast<std::uint8_t>(0x80 | kEncryptOn), kEncryptOn,
         SessionEncryption::Full},
    };
    for (const Case& c : cases) {
        const EncryptionAnswer a = NegotiateEncryption(c.server, c.client);
        const std::string label = std::string(EncryptionSettingName(c.server)) + " / client " +
                                  (c.client ? std::to_string(*c.client) : "none");
        EXPECT_EQ(a.reply, c.reply) << label;
        EXPECT_EQ(static_cast<int>(a.outcome), static_cast<int>(c.outcome)) << label;
    }
    EXPECT_EQ(ParseEncryptionSetting("Required"), EncryptionSetting::On);
    EXPECT_EQ(ParseEncryptionSetting("NOT-SUPPORTED"), EncryptionSetting::NotSupported);
    EXPECT_FALSE(ParseEncryptionSetting("maybe"));
}

// The password as it could appear on the wire: as typed, as UTF-16LE, and as LOGIN7 carries
// it (UTF-16LE, each byte's halves swapped, then XOR 0xA5).
std::vector<std::pair<std::string, std::string>> PasswordForms(const std::string& ascii) {
    std::string utf16, login7;
    for (char ch : ascii) {
        utf16 += ch;
        utf16 += '\0';
    }
    for (char ch : utf16) {
        const auto b = static_cast<unsigned char>(ch);
        login7 += static_cast<char>((((b << 4) & 0xF0) | (b >> 4)) ^ 0xA5);
    }
    return {{"as typed", ascii}, {"UTF-16LE", utf16}, {"LOGIN7 obfuscated", login7}};
}

std::string ReadFrom(const std::string& path, std::uintmax_t offset) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::uintmax_t SizeOf(const std::string& path) {
    std::error_code ec;
    auto n = std::filesystem::file_size(path, ec);
    return ec ? 0 : n;
}

struct TsqlOutcome {
    bool connected = false;
    std::string encryptOption;  // what sys.dm_exec_connections said
    std::string output;
};

// tsql through a freetds.conf section for the port, with `settings` in it.
TsqlOutcome RunTsql(int port, const std::string& settings, const std::string& tag) {
    const std::string conf = ::testing::TempDir() + "standin_tls_" + tag + ".conf";
    {
        std::ofstream c(conf);
        c << "[global]\n\ttds version = 7.4\n[standin]\n\thost = 127.0.0.1\n\tport = " << port
          << "\n"
          << settings;
    }
    const RunResult r = RunProgram(
        {"tsql", "-S", "standin", "-U", "vellumark", "-P", kPassword},
        RunOptions()
            .WithEnv({"FREETDSCONF=" + conf})
            .WithInput("SELECT encrypt_option FROM sys.dm_exec_connections WHERE session_id = "
                       "@@SPID\ngo\nexit\n")
            .WithLimit(30));
    TsqlOutcome o;
    o.output = r.out + r.err;
    const std::size_t at = o.output.find("encrypt_option\n");
    o.connected = at != std::string::npos;
    if (o.connected) {
        std::istringstream rest(o.output.substr(at + 15));
        std::getline(rest, o.encryptOption);
    }
    return o;
}

TEST(StandinEncryption, TsqlInEachFreeTdsModeAgainstEachServerSetting) {
    if (::access("/usr/bin/tsql", X_OK) != 0) GTEST_SKIP() << "tsql (freetds-bin) is not installed";
    const std::string dir = ::testing::TempDir();
    struct Server {
        const char* setting;
        std::unique_ptr<Standin> process;
        std::string record;
        std::string certificate;
    };
    Server servers[] = {
        {"not-supported", nullptr, "", ""}, {"off", nullptr, "", ""}, {"on", nullptr, "", ""}};
    for (Server& s : servers) {
        s.record = dir + "standin_tls_received_" + s.setting + ".bin";
        s.certificate = dir + "standin_tls_cert_" + s.setting + ".pem";
        s.process = std::make_unique<Standin>(
            SampleCatalogue(), "", 0,
            std::vector<std::string>{"--encryption", s.setting, "--record-received", s.record,
                                     "--write-certificate", s.certificate});
        ASSERT_EQ(s.process->Problem(), "") << s.setting;
    }
    Server& none = servers[0];
    Server& offered = servers[1];
    Server& forced = servers[2];

    struct Case {
        Server* server;
        std::string settings;  // freetds.conf lines for the section
        bool connects;
        const char* encryptOption;  // when it connects
        bool passwordOnTheWire;     // readable in one of its encodings
    };
    const std::string offeredCa = "\tca file = " + offered.certificate + "\n";
    const std::string otherCa = "\tca file = " + forced.certificate + "\n";
    const Case cases[] = {
        // Nothing to encrypt with: the login crosses in the clear (the check can fail).
        {&none, "\tencryption = off\n", true, "FALSE", true},
        {&none, "\tencryption = request\n", true, "FALSE", true},
        {&none, "\tencryption = require\n", false, "", false},
        // Offered: request encrypts the login only, require the whole session.
        {&offered, "\tencryption = off\n", true, "FALSE", true},
        {&offered, "\tencryption = request\n", true, "FALSE", false},
        {&offered, "\tencryption = require\n", true, "TRUE", false},
        // Forced: whatever the client asks, all of it, and no session without TLS.
        {&forced, "\tencryption = off\n", false, "", false},
        {&forced, "\tencryption = request\n", true, "TRUE", false},
        {&forced, "\tencryption = require\n", true, "TRUE", false},
        // The certificate checked against a CA file: the server's own passes, another fails.
        {&offered, "\tencryption = require\n" + offeredCa, true, "TRUE", false},
        {&offered, "\tencryption = require\n" + otherCa, false, "", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string label =
            std::string("server ") + c.server->setting + ", client" + c.settings;
        const std::uintmax_t before = SizeOf(c.server->record);
        const TsqlOutcome o = RunTsql(c.server->process->Port(), c.settings, std::to_string(n++));
        EXPECT_EQ(o.connected, c.connects) << label << o.output;
        if (c.connects) {
            EXPECT_EQ(o.encryptOption, c.encryptOption) << label << o.output;
        }
        const std::string wire = ReadFrom(c.server->record, before);
        EXPECT_FALSE(wire.empty()) << label;
        bool seen = false;
        for (const auto& [form, bytes] : PasswordForms(kPassword))
            seen = seen || wire.find(bytes) != std::string::npos;
        EXPECT_EQ(seen, c.passwordOnTheWire) << label;
    }
    for (Server& s : servers) EXPECT_EQ(s.process->Stop(), 0) << s.setting;
}

}  // namespace
