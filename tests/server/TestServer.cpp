/*
 * Builds a JSON catalogue of one server and serves it through a Standin process that the server
 * tests share. Shared() holds the state in a function-local static, so the temporary folder and
 * its catalogue.json are written on the first call and removed at program exit. The process is
 * started only when a test first asks for StandinPort(), and then reused. The catalogue draws its
 * logins, passwords, descriptions and job text from the constants in TestServer.h, so tests can
 * compare what comes back with the same values.
 */
#include "TestServer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "support/Standin.h"

namespace vellumark::testing {

namespace {

using nlohmann::json;

// The Shop database has two tables, with Ordre holding a foreign key to Kunde, and a view over
// Kunde. It also has a procedure reading that view, and two procedures named only so that fault
// entries can match them: usp_Slow and usp_Drop, whose seven source lines are more than the two
// rows in its fault.
json Catalogue() {
    json shop = {
        {"name", "Shop"},
        {"description", "Tienda – Ærø ✓"},
        {"schemas",
         json::array({{{"name", "Salg"}, {"principal_id", 1}, {"description", "Salgsskjema"}}})},
        {"fulltext_catalogs",
         json::array({{{"name", "ShopText"}, {"path", "D:\\FT\\ShopText"}, {"status", 0}}})},
        {"tables",
         json::array(
             {{{"name", "Kunde"},
               {"description", kTableDescription},
               {"columns", json::array({{{"name", "KundeID"}, {"type", "int"}, {"identity", true}},
                                        {{"name", "Navn"},
                                         {"type", "nvarchar(40)"},
                                         {"nullable", false},
                                         {"description", "Navn på kunde"}}})},
               {"primary_key", {{"name", "PK_Kunde"}, {"columns", {"KundeID"}}}},
               {"indexes", json::array({{{"name", "IX_Kunde_Navn"}, {"columns", {"Navn"}}}})},
               {"triggers",
                json::array({{{"name", "trg_Kunde"},
                              {"on", {"insert"}},
                              {"source",
                               {"CREATE TRIGGER dbo.trg_Kunde ON dbo.Kunde AFTER INSERT", "AS",
                                "SET NOCOUNT ON"}}}})},
               {"full_text",
                {{"catalog", "ShopText"}, {"key_index", "PK_Kunde"}, {"columns", {"Navn"}}}}},
              {{"name", "Ordre"},
               {"columns", json::array({{{"name", "OrdreID"}, {"type", "int"}, {"identity", true}},
                                        {{"name", "KundeID"}, {"type", "int"}, {"nullable", false}},
                                        {{"name", "Dato"}, {"type", "datetime"}}})},
               {"primary_key", {{"name", "PK_Ordre"}, {"columns", {"OrdreID"}}}},
               {"foreign_keys", json::array({{{"name", "FK_Ordre_Kunde"},
                                              {"columns", {"KundeID"}},
                                              {"references", "Kunde"},
                                              {"ref_columns", {"KundeID"}}}})}}})},
        {"views",
         json::array(
             {{{"name", "vKunde"},
               {"source", {"CREATE VIEW dbo.vKunde", "AS", "SELECT KundeID, Navn FROM dbo.Kunde"}},
               {"columns", {"KundeID int identity", "Navn nvarchar(40) not null"}},
               {"depends_on",
                json::array({{{"object", "Kunde"}, {"columns", {"KundeID", "Navn"}}}})}}})},
        {"procedures",
         json::array({{{"name", "usp_FraVisning"},
                       {"parameters", json::array({{{"name", "@KundeID"}, {"type", "int"}}})},
                       {"source",
                        {"CREATE PROCEDURE dbo.usp_FraVisning @KundeID int", "AS",
                         "SELECT Navn FROM dbo.vKunde WHERE KundeID = @KundeID"}},
                       {"depends_on",
                        json::array({{{"object", "vKunde"}, {"columns", {"KundeID", "Navn"}}}})}},
                      {{"name", "usp_Slow"},
                       {"source", {"CREATE PROCEDURE dbo.usp_Slow", "AS", "SELECT 1"}}},
                      {{"name", "usp_Drop"},
                       {"source",
                        {"CREATE PROCEDURE dbo.usp_Drop", "AS", "-- one", "-- two", "-- three",
                         "-- four", "SELECT 1"}}}})}};

    // The server answers to its name and to both loopback spellings, and has three logins that all
    // default to Shop. Beside Shop it holds a second database marked offline, one job whose single
    // step is LongJobCommand(), and one DTS package. Each fault entry names a procedure and a text
    // its call must contain.
    json server = {
        {"name", "TESTSRV"},
        {"aliases", {"127.0.0.1", "localhost"}},
        {"version", "2005"},
        {"logins",
         json::array(
             {{{"name", kReader}, {"password", kReaderPassword}, {"default_database", "Shop"}},
              {{"name", kOddLogin}, {"password", kOddPassword}, {"default_database", "Shop"}},
              {{"name", kUnicodeLogin},
               {"password", kUnicodePassword},
               {"default_database", "Shop"}}})},
        {"databases", json::array({shop, {{"name", "Closed"}, {"state", "offline"}}})},
        {"jobs", json::array({{{"job_id", kLongJobId},
                               {"name", "Lang jobb"},
                               {"description", "Jobb med ett långt steg"},
                               {"date_created", "2006-02-01 09:15:00"},
                               {"date_modified", "2006-05-12 16:40:00"},
                               {"steps", json::array({{{"step_name", "Stort steg"},
                                                       {"command", LongJobCommand()},
                                                       {"database_name", "Shop"}}})},
                               {"schedules", json::array({{{"name", "Hver natt"},
                                                           {"freq_type", 4},
                                                           {"freq_interval", 1},
                                                           {"active_start_date", 20060201},
                                                           {"active_start_time", 20000}}})}}})},
        {"dts_packages", json::array({{{"name", "Import"},
                                       {"id", "3C9A1B2D-4E5F-4071-8293-A4B5C6D7E801"},
                                       {"description", "Pakke"},
                                       {"owner", "sa"},
                                       {"createdate", "2005-11-21 14:02:11"},
                                       {"size", 48213}}})},
        {"faults",
         json::array(
             {{{"procedure", "sp_helptext"}, {"contains", "usp_Slow"}, {"delay_ms", 30000}},
              {{"procedure", "sp_helptext"}, {"contains", "usp_Drop"}, {"drop_after_rows", 2}},
              {{"procedure", "sp_pkeys"},
               {"contains", "Ordre"},
               {"error",
                {{"number", 50000},
                 {"severity", 16},
                 {"message", "The key store is unavailable."}}}},
              // A deadlock victim: SQL Server ends the rest of the batch.
              {{"procedure", "sp_fkeys"},
               {"contains", "Victim"},
               {"error",
                {{"number", 1205},
                 {"severity", 13},
                 {"state", 51},
                 {"message", "Transaction (Process ID 51) was deadlocked."}}}}})}};
    // The file's top level is a list of servers, here exactly one.
    return {{"servers", json::array({server})}};
}

// Owns the temporary folder, the catalogue path inside it and the lazily started process, for the
// life of the test program.
struct SharedStandin {
    SharedStandin() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vellumark-server-test-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX of the pattern in place, so on success the buffer
        // itself holds the created folder's name.
        folder = ::mkdtemp(pattern.data()) ? pattern : std::string();
        cataloguePath = folder + "/catalogue.json";
        // The catalogue is written in the constructor, so TestCataloguePath() can be used without
        // starting any process.
        std::ofstream(cataloguePath) << Catalogue().dump(1);
    }
    ~SharedStandin() {
        // The process is released before remove_all deletes its folder and catalogue; the
        // error_code overload keeps the removal from throwing out of a destructor.
        process.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::string folder;
    std::string cataloguePath;
    std::unique_ptr<Standin> process;
};

// Constructed on first use and destroyed at program exit, so there is one catalogue and at most
// one process per test program.
SharedStandin& Shared() {
    static SharedStandin shared;
    return shared;
}

}  // namespace

// Appends numbered CRLF-ended lines, each mixing accented, CJK and four-byte characters, until the
// text holds at least 40000 bytes, then ends it with "SELECT 1". The result is the same on every
// call, so a test can compare the job step it reads back with a fresh call.
std::string LongJobCommand() {
    std::string text;
    // size() counts bytes, not characters, so the loop stops once the byte count reaches 40000.
    for (int i = 0; text.size() < 40000; ++i)
        text += "-- Zeile " + std::to_string(i) + ": Größe ändern, Ærø, 日本語, 𝄞\r\n";
    return text + "SELECT 1";
}

// Calling this also writes the catalogue, if no earlier call has done so.
const std::string& TestCataloguePath() {
    return Shared().cataloguePath;
}

// Starts the process on the first call only; later calls return the same port.
int StandinPort() {
    SharedStandin& s = Shared();
    if (!s.process) s.process = std::make_unique<Standin>(s.cataloguePath);
    // EXPECT rather than ASSERT: a start-up problem fails the calling test, but the port is still
    // returned and the test goes on.
    EXPECT_EQ(s.process->Problem(), "");
    return s.process->Port();
}

// The host and port are joined by a comma, as in a SQL Server address.
std::string StandinServer() {
    return "127.0.0.1," + std::to_string(StandinPort());
}

}  // namespace vellumark::testing
