// Encrypted connections: the connection's setting as the driver's keys, and Vellumark's own
// connections to stand-ins that have no certificate, offer encryption or force it. Each stand-in
// records what the client sent before decryption, so every case also shows whether the password
// crossed the network readable. The CA certificates a checked connection trusts come from
// VELLUMARK_TLS_CA_FILE, set per case (unset: the system's, which know no stand-in).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/AppContext.h"
#include "server/ConnectionString.h"
#include "server/ConnectionTest.h"
#include "server/EncryptionDiagnosis.h"
#include "server/OdbcConnectionString.h"
#include "server/ServerConnection.h"
#include "support/Programs.h"
#include "support/Standin.h"
#include "support/TestHome.h"

namespace vellumark {
namespace {

// True when piece occurs anywhere in text; an empty piece always matches.
bool Has(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

// A table test of ToOdbcConnectionString alone, with no server. Each row joins the program's
// string and an encryption setting with one driver setting, then checks the keys, the problem
// text, whether the certificate is checked, and the freetds.conf section.
TEST(OdbcEncryptionKeys, EachSettingBecomesTheDriversKeys) {
    OdbcDriverSetting freeTds;
    freeTds.driver = "FreeTDS";
    OdbcDriverSetting freeTdsWithCa = freeTds;
    freeTdsWithCa.freeTdsCaFile = "/etc/ssl/our-ca.pem";
    // Only this setting sets freeTds to false; the FreeTDS settings keep the struct's default.
    OdbcDriverSetting microsoft;
    microsoft.driver = "ODBC Driver 18 for SQL Server";
    microsoft.freeTds = false;
    // Host and port are given as db1,1500, and every row expects them split back into host db1 and
    // port 1500.
    const std::string program = "Driver={SQL Native Client};Server=db1,1500;Uid=u;Pwd=p;";

    struct Case {
        const char* label;
        const OdbcDriverSetting* driver;
        ConnectionEncryption encryption;
        std::string extra;  // appended to the program string
        std::vector<std::string> keys;
        // The refusal text when the setting cannot be expressed for this driver. Here only FreeTDS
        // with strict yields one: kStrictNeedsDriver.
        std::string problem;
        // Whether the driver is told to verify the server's certificate; compared only for rows
        // without a problem.
        bool checked;
        std::string section;  // what the freetds.conf section holds ("" when there is none)
    };
    using M = EncryptionMode;
    // Read across the rows. An empty setting means request for FreeTDS but Encrypt=no for
    // Microsoft, and trusting the certificate turns checking off. Request is never checked, even
    // with a CA file. A checked FreeTDS require moves host and port into a generated section named
    // from vellumark-, with ca file system when none is set. Encrypt=yes in the string itself
    // overrides an Off setting.
    const Case cases[] = {
        {"FreeTDS default",
         &freeTds,
         {},
         "",
         {"Server={db1};Port={1500};", "Encryption=request;"},
         "",
         false,
         ""},
        {"FreeTDS off", &freeTds, {M::Off, false}, "", {"Encryption=off;"}, "", false, ""},
        {"FreeTDS require, trusted",
         &freeTds,
         {M::Require, true},
         "",
         {"Server={db1};", "Encryption=require;"},
         "",
         false,
         ""},
        {"FreeTDS require, checked against the system's CAs",
         &freeTds,
         {M::Require, false},
         "",
         {"Servername={vellumark-", "Encryption=require;"},
         "",
         true,
         "\thost = db1\n\tport = 1500\n\tencryption = require\n\tcheck certificate hostname = yes\n"
         "\tca file = system\n"},
        {"FreeTDS require, checked against a CA file",
         &freeTdsWithCa,
         {M::Require, false},
         "",
         {"Servername={vellumark-"},
         "",
         true,
         "\thost = db1\n\tport = 1500\n\tencryption = require\n\tcheck certificate hostname = yes\n"
         "\tca file = /etc/ssl/our-ca.pem\n"},
        {"FreeTDS request is not checked",
         &freeTdsWithCa,
         {M::Request, false},
         "",
         {"Server={db1};"},
         "",
         false,
         ""},
        {"FreeTDS strict", &freeTds, {M::Strict, true}, "", {}, kStrictNeedsDriver, false, ""},
        {"Windows keys in a custom string win",
         &freeTds,
         {M::Off, false},
         "Encrypt=yes;TrustServerCertificate=yes;",
         {"Encryption=require;"},
         "",
         false,
         ""},
        {"Microsoft default",
         &microsoft,
         {},
         "",
         {"Encrypt=no;", "TrustServerCertificate=no;"},
         "",
         false,
         ""},
        {"Microsoft require",
         &microsoft,
         {M::Require, false},
         "",
         {"Encrypt=yes;", "TrustServerCertificate=no;"},
         "",
         true,
         ""},
        {"Microsoft require, trusted",
         &microsoft,
         {M::Require, true},
         "",
         {"Encrypt=yes;", "TrustServerCertificate=yes;"},
         "",
         false,
         ""},
        {"Microsoft strict", &microsoft, {M::Strict, false}, "", {"Encrypt=strict;"}, "", true, ""},
    };
    for (const Case& c : cases) {
        const OdbcConnectionString s =
            ToOdbcConnectionString(program + c.extra, *c.driver, c.encryption);
        // Compared for every row, so a row expecting no problem fails if one appears.
        EXPECT_EQ(s.problem, c.problem) << c.label;
        for (const std::string& k : c.keys)
            EXPECT_TRUE(Has(s.text, k)) << c.label << ": " << s.text;
        if (c.problem.empty()) {
            EXPECT_EQ(s.certificateChecked, c.checked) << c.label;
        }
        EXPECT_EQ(s.freeTdsSectionBody, c.section) << c.label;
        // Only when a section was produced: the string must then reach the server by the section's
        // own name rather than by host.
        if (!c.section.empty()) {
            EXPECT_FALSE(Has(s.text, "Server={")) << c.label;  // FreeTDS takes one or the other
            EXPECT_TRUE(Has(s.text, "Servername={" + s.freeTdsSectionName + "};")) << c.label;
        }
        // Host and port are reported for every row, including the refused one and those routed
        // through a section.
        EXPECT_EQ(s.host, "db1") << c.label;
        EXPECT_EQ(s.port, "1500") << c.label;
        // The Windows keys themselves never reach FreeTDS.
        if (c.driver->freeTds) {
            EXPECT_FALSE(Has(s.text, "TrustServerCertificate")) << c.label;
        }
    }
}

// The login that every Connect and command-line run uses; the password is also what PasswordIn
// looks for in each recording.
constexpr const char* kUser = "vellumark";
constexpr const char* kPassword = "Lighthouse#2006";

std::string ReadFrom(const std::string& path, std::uintmax_t offset) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Zero when the size cannot be read, for example before the recording exists, so the next read
// starts at the beginning.
std::uintmax_t SizeOf(const std::string& path) {
    std::error_code ec;
    auto n = std::filesystem::file_size(path, ec);
    return ec ? 0 : n;
}

// The password as typed, as UTF-16LE, and as LOGIN7 carries it (each UTF-16LE byte's halves
// swapped, then XOR 0xA5).
bool PasswordIn(const std::string& wire, const std::string& password) {
    std::string utf16, login7;
    // Appending one zero byte after each char gives UTF-16LE only for ASCII text, which kPassword
    // is.
    for (char ch : password) {
        utf16 += ch;
        utf16 += '\0';
    }
    for (char ch : utf16) {
        const auto b = static_cast<unsigned char>(ch);
        // Worked example: 'L' is 0x4C; swapping its halves gives 0xC4, and XOR 0xA5 gives 0x61.
        // Each zero high byte becomes 0xA5.
        login7 += static_cast<char>((((b << 4) & 0xF0) | (b >> 4)) ^ 0xA5);
    }
    // Any of the three encodings counts as readable.
    return Has(wire, password) || Has(wire, utf16) || Has(wire, login7);
}

// A file name of this process's own: ctest runs the tests of this file side by side, each starting
// its own stand-ins with certificates of their own.
std::string OwnTempFile(const std::string& name) {
    return ::testing::TempDir() + std::to_string(::getpid()) + "_" + name;
}

// A stand-in serving the sample catalogue with one encryption setting.
struct TlsStandin {
    explicit TlsStandin(const std::string& setting)
        : record(OwnTempFile("enc_received_" + setting + ".bin")),
          certificate(OwnTempFile("enc_cert_" + setting + ".pem")),
          child(testing::SampleCatalogue(), "", 0,
                {"--encryption", setting, "--record-received", record, "--write-certificate",
                 certificate}) {}
    std::string record;
    std::string certificate;
    testing::Standin child;
};

class EncryptedConnection : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        none_ = new TlsStandin("not-supported");
        offered_ = new TlsStandin("off");
        forced_ = new TlsStandin("on");
    }
    // Unsets the CA variable too, so later suites in this process do not inherit the last test's
    // authority.
    static void TearDownTestSuite() {
        delete none_;
        delete offered_;
        delete forced_;
        ::unsetenv("VELLUMARK_TLS_CA_FILE");
    }
    void SetUp() override {
        for (TlsStandin* s : {none_, offered_, forced_}) ASSERT_EQ(s->child.Problem(), "");
        UseCaFile("");
    }

    // The CA certificates the next checked connection trusts ("": the system's).
    static void UseCaFile(const std::string& caFile) {
        // Works through the process environment, so it affects only AppContexts made after the
        // call.
        if (caFile.empty())
            ::unsetenv("VELLUMARK_TLS_CA_FILE");
        else
            ::setenv("VELLUMARK_TLS_CA_FILE", caFile.c_str(), 1);
    }

    // The outcome of one Connect. encrypted stays empty unless the open succeeded. anythingSent
    // shows that a false passwordOnTheWire rests on a real recording.
    struct Attempt {
        bool open = false;
        std::vector<std::string> errors;
        std::optional<bool> encrypted;
        bool passwordOnTheWire = false;
        bool anythingSent = false;
    };

    static Attempt Connect(TlsStandin& server, ConnectionEncryption encryption) {
        AppContext ctx;
        SetServerVersion(ctx, 3);
        const std::string program =
            BuildConnectionString(ctx, server.child.Server(), "Sales", kUser, kPassword, false);
        // Taken before opening, so the read below covers only this attempt's bytes.
        const std::uintmax_t before = SizeOf(server.record);
        ServerConnection c;
        ServerConnection::Options options;
        options.connectTimeoutSeconds = 5;
        options.encryption = encryption;
        options.odbc = ctx.Odbc;  // VELLUMARK_TLS_CA_FILE, read as the context was made
        Attempt a;
        a.open = c.Open(program, options);
        a.errors = c.Errors();
        // SessionEncrypted is asked before Close; a failed open leaves encrypted empty.
        if (a.open) a.encrypted = c.SessionEncrypted();
        c.Close();
        const std::string wire = ReadFrom(server.record, before);
        a.anythingSent = !wire.empty();
        a.passwordOnTheWire = PasswordIn(wire, kPassword);
        return a;
    }

    static TlsStandin* none_;
    static TlsStandin* offered_;
    static TlsStandin* forced_;
};

// Null until SetUpTestSuite runs.
TlsStandin* EncryptedConnection::none_ = nullptr;
TlsStandin* EncryptedConnection::offered_ = nullptr;
TlsStandin* EncryptedConnection::forced_ = nullptr;

using M = EncryptionMode;

TEST_F(EncryptedConnection, OpensAsTheSettingAndTheServerAllowAndKeepsThePasswordOffTheWire) {
    struct Case {
        const char* label;
        TlsStandin* server;
        ConnectionEncryption encryption;
        bool encrypted;         // the whole session, as the server reports it
        bool passwordReadable;  // on the wire in one of its encodings
    };
    // The third row shows why the two columns are separate: with request against a server that
    // offers TLS, only the login is encrypted. The password stays hidden, yet the session is
    // reported unencrypted.
    const Case cases[] = {
        // Without a certificate on the server, request goes on in the clear: the recording shows
        // the password, so the checks below can fail.
        {"request, server without TLS", none_, {M::Request, false}, false, true},
        {"off, server offering TLS", offered_, {M::Off, false}, false, true},
        {"request, server offering TLS (login encrypted)",
         offered_,
         {M::Request, false},
         false,
         false},
        {"require, trusted, server offering TLS", offered_, {M::Require, true}, true, false},
        {"request, server forcing TLS", forced_, {M::Request, false}, true, false},
        {"require, trusted, server forcing TLS", forced_, {M::Require, true}, true, false},
    };
    for (const Case& c : cases) {
        const Attempt a = Connect(*c.server, c.encryption);
        // ASSERT ends the test at the first row that fails to open, showing that row's first
        // error.
        ASSERT_TRUE(a.open) << c.label << ": " << (a.errors.empty() ? "" : a.errors.front());
        EXPECT_EQ(a.encrypted, std::optional<bool>(c.encrypted)) << c.label;
        // Without this, an empty recording would make every passwordOnTheWire check pass
        // vacuously.
        EXPECT_TRUE(a.anythingSent) << c.label;
        EXPECT_EQ(a.passwordOnTheWire, c.passwordReadable) << c.label;
    }
}

// Each row must be refused with a single error whose start tells what to change.
TEST_F(EncryptedConnection, RefusalsAreOneLineThatSaysWhatToChange) {
    struct Case {
        const char* label;
        TlsStandin* server;
        ConnectionEncryption encryption;
        std::string caFile;
        std::string startsWith;
    };
    const Case cases[] = {
        {"require against a server without TLS",
         none_,
         {M::Require, true},
         "",
         "The server does not support encryption, and this connection requires it: set the "
         "connection's encryption to \"request\""},
        {"off against a server that forces TLS",
         forced_,
         {M::Off, false},
         "",
         "The server requires encryption, and this connection turns it off:"},
        {"self-signed certificate checked against the system's authorities",
         offered_,
         {M::Require, false},
         "",
         "The server's certificate is not trusted"},
        {"self-signed certificate checked against another CA",
         forced_,
         {M::Require, false},
         offered_->certificate,
         "The server's certificate is not trusted"},
        {"strict through FreeTDS",
         offered_,
         {M::Strict, true},
         "",
         "Strict encryption (TDS 8.0) needs an ODBC driver that speaks it"},
    };
    for (const Case& c : cases) {
        // Set before Connect, because Connect's AppContext reads the variable when it is made.
        UseCaFile(c.caFile);
        const Attempt a = Connect(*c.server, c.encryption);
        EXPECT_FALSE(a.open) << c.label;
        // The refusal must be the only error the connection reports.
        ASSERT_EQ(a.errors.size(), 1u)
            << c.label << ": " << (a.errors.empty() ? "" : a.errors.back());
        // rfind with position 0 can match only at the start, so this checks a prefix and the rest
        // of the message may vary.
        EXPECT_EQ(a.errors[0].rfind(c.startsWith, 0), 0u) << c.label << ": " << a.errors[0];
        // Even a refused attempt must not have sent the password readable before the refusal.
        EXPECT_FALSE(a.passwordOnTheWire) << c.label;
    }
}

TEST_F(EncryptedConnection, ACertificateSignedByTheTrustedAuthorityPasses) {
    UseCaFile(offered_->certificate);  // the stand-in's self-signed certificate is its own CA
    // Require without trusting the certificate, so the certificate is checked and must pass
    // against the CA set above.
    const Attempt a = Connect(*offered_, {M::Require, false});
    ASSERT_TRUE(a.open) << (a.errors.empty() ? "" : a.errors.front());
    EXPECT_EQ(a.encrypted, std::optional<bool>(true));
    EXPECT_FALSE(a.passwordOnTheWire);
}

// Checks TestConnection's separate encryption line. It is filled when the session opened and empty
// on failure, where the reason sits in the message on its own indented line after CRLF.
TEST_F(EncryptedConnection, TestConnectionSaysWhetherTheSessionIsEncrypted) {
    AppContext ctx;
    SetServerVersion(ctx, 3);
    const std::string forcedString =
        BuildConnectionString(ctx, forced_->child.Server(), "", kUser, kPassword, false);
    // Any outcome but Failed is accepted here; only the encryption line is pinned.
    ConnectionTestResult r = TestConnection(forcedString, false, {M::Request, false});
    EXPECT_NE(r.outcome, ConnectionTestResult::Outcome::Failed) << r.message;
    EXPECT_EQ(r.encryption, "Encryption: the session is encrypted.");
    const std::string plainString =
        BuildConnectionString(ctx, none_->child.Server(), "", kUser, kPassword, false);
    r = TestConnection(plainString, false, {M::Request, false});
    EXPECT_EQ(r.encryption, "Encryption: the session is not encrypted.");
    r = TestConnection(plainString, false, {M::Require, true});
    EXPECT_EQ(r.outcome, ConnectionTestResult::Outcome::Failed);
    EXPECT_EQ(r.encryption, "");
    EXPECT_TRUE(Has(
        r.message, "\r\n  The server does not support encryption, and this connection requires it"))
        << r.message;
    // No text naming Adaptive Server may appear; only the one-line reason.
    EXPECT_FALSE(Has(r.message, "Adaptive Server")) << r.message;
}

// The command line: the setting saved with connection add, shown by connection list, and
// connection test saying whether the session was encrypted, or refusing in one line.
TEST_F(EncryptedConnection, CommandLineSavesListsAndTestsTheSetting) {
    // A fresh home for this test's runs of the program.
    testing::TempFolder home;
    auto run = [&](std::vector<std::string> args, const std::string& input = "") {
        // The run's environment has no VELLUMARK_TLS_CA_FILE, whatever this process has.
        return testing::RunVellumark(home.Path(), std::move(args),
                                     testing::RunOptions().WithInput(input));
    };
    // Initialises the home first; the later commands run against it.
    ASSERT_EQ(run({"init"}).status, 0);
    auto add = [&](const TlsStandin& server, std::vector<std::string> extra) {
        std::vector<std::string> args = {"connection",          "add",       "--server",
                                         server.child.Server(), "--user",    kUser,
                                         "--password-stdin",    "--version", "3"};
        args.insert(args.end(), extra.begin(), extra.end());
        testing::RunResult r = run(args, std::string(kPassword) + "\n");
        EXPECT_EQ(r.status, 0) << r.err;
        return std::atoi(r.out.c_str());
    };
    const int plain = add(*offered_, {});
    const int forcedTrusted = add(*forced_, {"--encrypt", "require", "--trust-server-certificate"});
    // REQUIRE in capitals is accepted and is shown in lower case in the list below.
    const int required = add(*none_, {"--encrypt", "REQUIRE"});
    ASSERT_GT(plain, 0);
    ASSERT_GT(forcedTrusted, 0);
    ASSERT_GT(required, 0);

    const testing::RunResult list = run({"connection", "list"});
    EXPECT_EQ(list.status, 0) << list.err;
    // A connection saved without --encrypt is listed as encrypt request, the default.
    EXPECT_TRUE(Has(list.out, "\tSQL login 'vellumark'\tencrypt request\n")) << list.out;
    EXPECT_TRUE(Has(list.out, "\tencrypt require, trust server certificate\n")) << list.out;
    EXPECT_TRUE(Has(list.out, "\tencrypt require\n")) << list.out;

    // forced_ with require and a trusted certificate opens, exits 0 and reports an encrypted
    // session on its own line.
    testing::RunResult t = run({"connection", "test", std::to_string(forcedTrusted)});
    EXPECT_EQ(t.status, 0) << t.err;
    EXPECT_TRUE(Has(t.out, "\nEncryption: the session is encrypted.\n")) << t.out;
    t = run({"connection", "test", std::to_string(plain)});
    EXPECT_EQ(t.status, 0) << t.err;
    EXPECT_TRUE(Has(t.out, "\nEncryption: the session is not encrypted.\n")) << t.out;
    t = run({"connection", "test", std::to_string(required)});
    EXPECT_EQ(t.status, 1);
    EXPECT_TRUE(
        Has(t.err, "\n  The server does not support encryption, and this connection requires it"))
        << t.err;
    EXPECT_FALSE(Has(t.err, "Adaptive Server")) << t.err;

    // An unknown --encrypt value is rejected, with a message that names the option.
    const testing::RunResult bad = run({"connection", "add", "--server", "x", "--trusted",
                                        "--version", "3", "--encrypt", "sometimes"});
    EXPECT_NE(bad.status, 0);
    EXPECT_TRUE(Has(bad.err, "--encrypt")) << bad.err;
}

}  // namespace
}  // namespace vellumark
