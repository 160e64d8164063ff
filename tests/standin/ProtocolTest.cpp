// Pure unit tests of the stand-in's building blocks: packet framing and message parsing
// (including garbage input), the statement recogniser, LIKE, name splitting, sp_helptext line
// splitting and the catalogue loader.

#include <gtest/gtest.h>

#include <random>

#include "Bytes.h"
#include "Catalogue.h"
#include "CatalogueCalls.h"
#include "Statement.h"
#include "TdsPacket.h"
#include "TdsWriter.h"

using namespace vellumark::standin;

namespace {

// Builds one TDS packet: an 8-byte header of type, status, big-endian total length, two zero spid
// bytes, packet id 1 and window 0, then the body. The length counts the header, so a 10-byte body
// gives 18, written as 0x00 0x12.
Bytes Packet(std::uint8_t type, std::uint8_t status, const Bytes& body) {
    Bytes p = {type,
               status,
               static_cast<std::uint8_t>((body.size() + 8) >> 8),
               static_cast<std::uint8_t>(body.size() + 8),
               0,
               0,
               1,
               0};
    p.insert(p.end(), body.begin(), body.end());
    return p;
}

}  // namespace

TEST(StandinPackets, AssemblesMessagesAcrossPacketsAndPartialReads) {
    // UCS-2 takes two bytes per character, so the 14-character text is 28 bytes. Cutting at byte
    // 10 keeps whole characters (five in the first half) and leaves 18 bytes for the second
    // packet.
    Bytes text = Utf8ToUcs2("EXEC sp_tables");
    Bytes half1(text.begin(), text.begin() + 10), half2(text.begin() + 10, text.end());
    // Only the second packet carries the end-of-message status, so the assembler must join both
    // bodies before it yields a message.
    Bytes stream = Packet(kPacketSqlBatch, 0, half1);
    Bytes second = Packet(kPacketSqlBatch, kStatusEom, half2);
    stream.insert(stream.end(), second.begin(), second.end());
    MessageAssembler a;
    // Feeding byte by byte makes the assembler hold partial headers and bodies between calls.
    for (std::uint8_t b : stream) a.Feed(&b, 1);  // one byte at a time
    auto m = a.Next();
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->type, kPacketSqlBatch);
    // 0x71 is passed as the TDS version, and the payload has no ALL_HEADERS block in front of the
    // text; the 0x74 test below adds one.
    EXPECT_EQ(ParseSqlBatch(m->payload, 0x71).text, "EXEC sp_tables");
    // One message was sent, so a second call must report none rather than repeat it.
    EXPECT_FALSE(a.Next().has_value());
}

TEST(StandinPackets, RejectsBadHeaders) {
    MessageAssembler a;
    Bytes bad = {0x01, 0x01, 0x00, 0x04, 0, 0, 0, 0};  // length below the header size
    a.Feed(bad.data(), bad.size());
    EXPECT_THROW(a.Next(), ProtocolError);
    MessageAssembler b;
    // The first packet lacks end-of-message and the next has a different type, so they cannot form
    // one message; the assembler must throw instead of mixing them.
    Bytes p1 = Packet(kPacketSqlBatch, 0, {0x41, 0x00});
    Bytes p2 = Packet(kPacketRpc, kStatusEom, {0x41, 0x00});
    b.Feed(p1.data(), p1.size());
    b.Feed(p2.data(), p2.size());
    EXPECT_THROW(b.Next(), ProtocolError);
}

TEST(StandinPackets, SkipsAllHeadersOfTds72Batches) {
    // ALL_HEADERS block as TDS 7.2 and later put it before the batch text: total length 22, then
    // one header of length 18 and type 2 whose body is twelve zero bytes (4 + 2 + 12 = 18, 4 + 18
    // = 22). The parser must skip all 22 bytes to reach the text.
    ByteWriter w;
    w.U32LE(22);
    w.U32LE(18);
    w.U16LE(2);
    for (int i = 0; i < 12; ++i) w.U8(0);
    w.Append(Utf8ToUcs2("use [Sales];"));
    EXPECT_EQ(ParseSqlBatch(w.Data(), 0x74).text, "use [Sales];");
}

TEST(StandinPackets, ParsesLogin7WithObfuscatedPassword) {
    auto ucs = [](const std::string& s) { return Utf8ToUcs2(s); };
    Bytes user = ucs("vellumark"), pass = ucs("Secret#1"), server = ucs("SRV1"), db = ucs("Sales");
    // LOGIN7 encodes each password byte by swapping its nibbles and XORing with 0xA5, so the
    // parser has to undo both steps to return the plain text.
    for (auto& b : pass)
        b = static_cast<std::uint8_t>((((b << 4) & 0xF0) | ((b >> 4) & 0x0F)) ^ 0xA5);
    ByteWriter w;
    // The fixed part of LOGIN7 is 94 bytes, so the first variable string starts right after it.
    std::uint16_t off = 94;
    w.U32LE(0);  // length, patched below
    // TDS version 7.4 as LOGIN7 carries it; TdsMajorMinorFromLogin must reduce it to 0x74.
    w.U32LE(0x74000004);
    w.U32LE(4096);
    for (int i = 0; i < 3; ++i) w.U32LE(0);
    w.U8(0);
    w.U8(0);
    w.U8(0);
    w.U8(0);
    w.U32LE(0);
    w.U32LE(0);
    // Writes one offset/length pair. The length is in UCS-2 characters while the next offset
    // advances in bytes: "SRV1" is 8 bytes, written as length 4.
    auto field = [&](const Bytes& b) {
        w.U16LE(off);
        w.U16LE(static_cast<std::uint16_t>(b.size() / 2));
        off = static_cast<std::uint16_t>(off + b.size());
    };
    // Empty strings still take a pair, at the current offset with length zero, so every slot of
    // the fixed layout stays in place: host, user, password, app, server, an unused slot, client
    // interface, language, database, then the 6-byte client id and the last three pairs.
    Bytes none;
    field(none);
    field(user);
    field(pass);
    field(none);
    field(server);
    field(none);
    field(none);
    field(none);
    field(db);
    for (int i = 0; i < 6; ++i) w.U8(0);
    field(none);
    field(none);
    field(none);
    w.U32LE(0);
    // Checks that the fixed part adds up before the strings are appended; a wrong count would
    // shift every offset.
    ASSERT_EQ(w.Size(), 94u);
    w.Append(user);
    w.Append(pass);
    w.Append(server);
    w.Append(db);
    Bytes payload = w.Data();
    // Only the low byte of the length is patched, which holds because the payload stays under 256
    // bytes (94 + 18 + 16 + 8 + 10 = 146).
    payload[0] = static_cast<std::uint8_t>(payload.size());
    Login7Request r = ParseLogin7(payload);
    EXPECT_EQ(r.userName, "vellumark");
    EXPECT_EQ(r.password, "Secret#1");
    EXPECT_EQ(r.serverName, "SRV1");
    EXPECT_EQ(r.database, "Sales");
    EXPECT_EQ(TdsMajorMinorFromLogin(r.tdsVersion), 0x74);
    // A string that points past the end is a protocol error, not a crash.
    payload[38] = 0xF0;
    // Byte 38 is the low byte of the first string's character count; 0xF0 claims 240 characters
    // (480 bytes) from offset 94, far past the 146-byte payload.
    EXPECT_THROW(ParseLogin7(payload), ProtocolError);
}

TEST(StandinPackets, GarbageNeverCrashesTheParsers) {
    // A fixed seed makes any failing input reproducible from run to run.
    std::mt19937 rng(12345);
    for (int round = 0; round < 20000; ++round) {
        std::size_t n = rng() % 200;
        RawMessage m;
        // Types up to 19 and TDS versions 0x70 to 0x74 reach both known and unknown message kinds
        // and each version branch of the parser.
        m.type = static_cast<std::uint8_t>(rng() % 20);
        for (std::size_t i = 0; i < n; ++i) m.payload.push_back(static_cast<std::uint8_t>(rng()));
        // Only ProtocolError is caught; any other exception, or a crash, fails the test.
        try {
            ParseClientMessage(m, 0x70 + static_cast<int>(rng() % 5));
        } catch (const ProtocolError&) {
        }
        // The same bytes are also fed as if they were packets, so random headers exercise the
        // length and type checks.
        MessageAssembler a(4096);
        try {
            a.Feed(m.payload.data(), m.payload.size());
            while (a.Next()) {
            }
        } catch (const ProtocolError&) {
        }
        // Taken as text, the bytes go through the statement recogniser and the name splitter
        // outside any try, so these two must not throw at all.
        std::string text(m.payload.begin(), m.payload.end());
        ParseBatch(text);
        SplitObjectName(text);
    }
}

TEST(StandinPackets, PacketizeSplitsAndMarksTheLastPacket) {
    Bytes stream(5000, 0xAB);
    // 5000 bytes at a packet size of 4096 give one full packet (4088 bytes of body plus the
    // header) and one with 912, each carrying spid 52.
    Bytes out = Packetize(stream, kPacketTabularResult, 4096, 52);
    MessageAssembler a;
    a.Feed(out.data(), out.size());
    // The assembler yields a message only at end-of-message, so getting all 5000 bytes back shows
    // that only the last packet is marked.
    auto m = a.Next();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->payload.size(), 5000u);
    EXPECT_EQ(out[0], kPacketTabularResult);
    // The first packet's status is 0 because more follow.
    EXPECT_EQ(out[1], 0);
    // The spid is big-endian, so 52 lands in the low byte.
    EXPECT_EQ(out[5], 52);  // spid in bytes 4-5
}

TEST(StandinStatements, RecognisesTheExtractionForms) {
    // A doubled ']' inside brackets and a doubled quote inside a string are escapes, the N prefix
    // is dropped, and ".." yields an empty middle name part.
    auto b =
        ParseBatch("EXEC [Sa]]les]..sp_columns @table_name = 'O''Brien', @table_owner = N'dbo'");
    ASSERT_FALSE(b.error);
    ASSERT_EQ(b.statements.size(), 1u);
    auto& e = std::get<ExecStatement>(b.statements[0].statement);
    EXPECT_EQ(e.nameParts, (std::vector<std::string>{"Sa]les", "", "sp_columns"}));
    ASSERT_EQ(e.args.size(), 2u);
    EXPECT_EQ(e.args[0].name, "@table_name");
    EXPECT_EQ(e.args[0].text, "O'Brien");
    EXPECT_EQ(e.args[1].text, "dbo");

    b = ParseBatch("execute msdb.dbo.sp_help_jobstep '6F9619FF-8B86-D011-B42D-00C04FC964FF';");
    ASSERT_EQ(b.statements.size(), 1u);
    EXPECT_EQ(std::get<ExecStatement>(b.statements[0].statement).nameParts.back(),
              "sp_help_jobstep");

    b = ParseBatch("sp_tables");  // EXEC is optional for the first statement
    ASSERT_EQ(b.statements.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<ExecStatement>(b.statements[0].statement));

    b = ParseBatch("USE [Sales];");
    EXPECT_EQ(std::get<UseStatement>(b.statements[0].statement).database, "Sales");

    // Three statements come back whether they end with ';' or with a line break.
    b = ParseBatch("SET TEXTSIZE 2147483647; SET ANSI_NULLS ON\nselect @@spid");
    ASSERT_EQ(b.statements.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<SelectStatement>(b.statements[2].statement));

    // The ::-prefixed function call sets colonColon and counts the bare word default as one of its
    // seven arguments.
    b = ParseBatch(
        "SELECT * FROM ::fn_listextendedproperty (NULL, 'schema', 'dbo', 'table', 'T', 'column', "
        "default) "
        "where name = 'MS_Description' and objname = 'C'");
    ASSERT_FALSE(b.error);
    auto& s = std::get<SelectStatement>(b.statements[0].statement);
    EXPECT_TRUE(s.from->colonColon);
    EXPECT_EQ(s.from->args.size(), 7u);
    EXPECT_TRUE(s.where);

    // 105 is SQL Server's number for an unclosed quotation mark and 102 for incorrect syntax.
    b = ParseBatch("SELECT 'unclosed");
    ASSERT_TRUE(b.error);
    EXPECT_EQ(b.error->number, 105);
    b = ParseBatch("SELECT FROM WHERE");
    ASSERT_TRUE(b.error);
    EXPECT_EQ(b.error->number, 102);
}

TEST(StandinStatements, LikeAndNames) {
    // '_' matches exactly one character and '%' any run; case is ignored ("DB_%" matches
    // "db_owner"); brackets hold a range or, after '^', its complement.
    EXPECT_TRUE(SqlLike("Order_Items", "Order_Items"));
    EXPECT_TRUE(SqlLike("OrderXItems", "Order_Items"));
    EXPECT_FALSE(SqlLike("OrderItems", "Order_Items"));
    EXPECT_TRUE(SqlLike("dbo", "db_%"));
    EXPECT_TRUE(SqlLike("db_owner", "DB_%"));
    EXPECT_FALSE(SqlLike("Sales", "db_%"));
    EXPECT_TRUE(SqlLike("abc", "[a-c]b%"));
    EXPECT_FALSE(SqlLike("abc", "[^a]%"));
    EXPECT_EQ(SplitObjectName("[dbo].[Order]]s]"), (std::vector<std::string>{"dbo", "Order]s"}));
    EXPECT_EQ(SplitObjectName("Sales..Orders"), (std::vector<std::string>{"Sales", "", "Orders"}));
    EXPECT_TRUE(SplitObjectName("[unclosed").empty());
}

// Many wildcards against a long value: with every '%' tried at every place, a client's pattern
// like this kept a session's thread busy without end. The answers are those of the definition.
TEST(StandinStatements, LikeWithManyWildcardsStaysQuick) {
    // Forty "%_" pairs need at least 40 characters, so the 39-character value fails while the
    // 300-character one passes.
    const std::string value(300, 'a');
    std::string pattern;
    for (int i = 0; i < 40; ++i) pattern += "%_";
    EXPECT_FALSE(SqlLike(value, pattern + "%z"));
    EXPECT_TRUE(SqlLike(value, pattern + "%a"));
    // Trailing spaces in the value are ignored, while a trailing space in the pattern, as three
    // lines below, must still be matched.
    EXPECT_TRUE(SqlLike(value + "   ", pattern + "%a"));
    EXPECT_FALSE(SqlLike(value.substr(0, 39), pattern));
    EXPECT_TRUE(SqlLike("Loads price lists", "%[l]%s%_s%"));
    EXPECT_FALSE(SqlLike("Loads price lists", "%[l]%s%_s% "));
    // "%b%b" needs two b's and "ab" has one.
    EXPECT_FALSE(SqlLike("ab", "%b%b"));
    // An unmatched '[' is matched as itself here, so "%[%" finds the '[' in "a[b".
    EXPECT_TRUE(SqlLike("a[b", "%[%"));
}

TEST(StandinHelpText, SplitsAsSqlServerDoes) {
    // Rows end after each CRLF, which stays in the row; a blank line becomes its own "\r\n" row
    // and text after the last CRLF forms a final row.
    auto rows = SplitHelpText("A\r\nB\nC\r\n\r\nD");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "A\r\n");
    EXPECT_EQ(rows[1], "B\nC\r\n");  // a lone LF is not a line end
    EXPECT_EQ(rows[2], "\r\n");
    EXPECT_EQ(rows[3], "D");
    // A 600-character line is cut into rows of at most 255: 255, 255 and the remaining 90 followed
    // by the CRLF.
    std::string longLine(600, 'x');
    rows = SplitHelpText(longLine + "\r\nE");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].size(), 255u);
    EXPECT_EQ(rows[1].size(), 255u);
    EXPECT_EQ(rows[2], std::string(90, 'x') + "\r\n");
    EXPECT_EQ(rows[3], "E");
    // Joining the rows must give back the input exactly, so nothing is dropped or added at the
    // cuts.
    std::string joined;
    for (auto& r : SplitHelpText(longLine + "\r\nE")) joined += r;
    EXPECT_EQ(joined, longLine + "\r\nE");
}

TEST(StandinCatalogue, ReportsMistakesWithTheirPlace) {
    try {
        // The foreign key names a table the database lacks; the error message must name it so the
        // mistake can be found.
        ParseCatalogueText(R"({"servers":[{"name":"S","databases":[{"name":"D","tables":[
            {"name":"T","columns":["A int"],"foreign_keys":[{"columns":["A"],"references":"Missing"}]}]}]}]})");
        FAIL() << "expected an error";
    } catch (const CatalogueError& e) {
        EXPECT_NE(std::string(e.what()).find("Missing"), std::string::npos) << e.what();
    }
    EXPECT_THROW(ParseCatalogueText("{not json"), CatalogueError);
    // "widget" is no known column type, so the column definition is rejected.
    EXPECT_THROW(ParseCatalogueText(R"({"servers":[{"name":"S","databases":[{"name":"D","tables":[
            {"name":"T","columns":["A widget"]}]}]}]})"),
                 CatalogueError);
}

TEST(StandinCatalogue, GuidsSortAsSqlServerSortsThem) {
    SqlGuid a, b;
    // The two differ only in their first and last groups; SQL Server compares the last group
    // before the others, so a's final 1 decides the order against b's final 2 and its leading
    // FFFFFFFF never counts.
    ASSERT_TRUE(ParseGuid("FFFFFFFF-0000-0000-0000-000000000001", a));
    ASSERT_TRUE(ParseGuid("00000000-0000-0000-0000-000000000002", b));
    EXPECT_LT(CompareGuidSqlOrder(a, b), 0);  // the last group counts first
    // GuidText prints upper-case hex digits in the same grouping that was parsed.
    EXPECT_EQ(GuidText(a), "FFFFFFFF-0000-0000-0000-000000000001");
    EXPECT_FALSE(ParseGuid("not-a-guid", a));
}

TEST(StandinCatalogue, SampleLoadsWithItsObjects) {
    // The path is built from the VELLUMARK_SOURCE_DIR macro, so the sample must sit under that
    // root.
    Catalogue c = LoadCatalogueFile(std::string(VELLUMARK_SOURCE_DIR) +
                                    "/testing/standin/catalogs/sample.json");
    ASSERT_FALSE(c.servers.empty());
    const Server& s = c.servers.front();
    EXPECT_TRUE(s.Is2005Class());
    int tables = 0;
    for (const auto& db : s.databases)
        for (const auto& o : db.objects)
            if (o.kind == ObjectKind::Table) ++tables;
    EXPECT_GE(tables, 15);
    EXPECT_EQ(s.jobs.size(), 3u);
    EXPECT_EQ(s.dtsPackages.size(), 2u);
    // An unknown server name falls back to the first server, returned by reference to the same
    // object.
    EXPECT_EQ(&c.PickServer("no such server"), &c.servers.front());
}
