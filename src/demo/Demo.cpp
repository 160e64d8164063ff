#include "demo/Demo.h"

#include <stdlib.h>

#include <vector>

#include "Catalogue.h"
#include "core/ConnectionEncryption.h"
#include "core/FileNames.h"
#include "core/ProjectOptions.h"
#include "core/Text.h"
#include "datastore/ConnectionSettings.h"
#include "datastore/DataStoreSession.h"
#include "datastore/ProjectStatements.h"
#include "demo/StandinProcess.h"
#include "jobs/Documentation.h"
#include "jobs/Extraction.h"
#include "jobs/Projects.h"

namespace vellumark::demo {

const char* const kDemoProject = "Harbour Lights Demo";

namespace {

// What the demo needs to know of the sample catalogue: its first server's login and databases.
struct SampleServer {
    std::string user;
    std::string password;
    int versionId = 2;
    std::vector<std::string> databases;
};

// Read through the stand-in's own catalogue reader: the demo sees the catalogue exactly as the
// stand-in will serve it.
bool ReadSample(const std::string& path, SampleServer& out, std::string& error) {
    if (!FileExists(path)) {
        error = "cannot read the sample catalogue " + path;
        return false;
    }
    standin::Catalogue catalogue;
    try {
        // A loader exception becomes the error text. RunDemo reports every ReadSample failure as a
        // usage error.
        catalogue = standin::LoadCatalogueFile(path);
    } catch (const std::exception& e) {
        error = "the sample catalogue " + path + " is malformed: " + e.what();
        return false;
    }
    if (catalogue.servers.empty() || catalogue.servers.front().logins.empty()) {
        error = "the sample catalogue " + path + " names no server with a login";
        return false;
    }
    const standin::Server& server = catalogue.servers.front();
    out.user = server.logins.front().name;
    out.password = server.logins.front().password;
    // The connection's fk_ConnectionVersionID is 3 for a 2005-class server and 2 otherwise.
    out.versionId = server.Is2005Class() ? 3 : 2;
    // The catalogue's own databases: the stand-in adds the system ones to every server.
    for (const standin::Database& db : server.databases) {
        bool system = false;
        // Names are compared ignoring case, so "MSDB" is skipped too. A catalogue that lists only
        // system databases fails below.
        for (const char* name : {"master", "msdb", "tempdb", "model"})
            system = system || EqualsIgnoreCase(db.name, name);
        if (!system) out.databases.push_back(db.name);
    }
    if (out.databases.empty()) {
        error = "the sample catalogue " + path + " names no databases";
        return false;
    }
    return true;
}

// The demo connection, reused from an earlier demo when there is one; points it at `port`.
int PrepareConnection(AppContext& ctx, const SampleServer& sample, int port,
                      const ConnectionEncryption& encryption) {
    ConnectionRow row;
    row.DatabaseServer = "127.0.0.1," + std::to_string(port);
    row.DatabaseUserName = sample.user;
    row.DatabasePassword = sample.password;
    row.fk_ConnectionVersionID = sample.versionId;
    for (const IdAndName& c : ListConnections(ctx)) {
        // An earlier demo connection is one whose listed name has this prefix and whose user is
        // the sample login. The first such connection is updated in place instead of a new one
        // being added.
        if (c.name.rfind("127.0.0.1,", 0) != 0) continue;
        ConnectionRow existing = ReadConnection(ctx, c.id);
        if (existing.DatabaseUserName != sample.user) continue;
        row.ConnectionID = c.id;
        // Returns 0 when the update or the encryption save fails. RunDemo treats 0 as a setup
        // failure.
        return UpdateConnection(ctx, row) && SaveConnectionEncryption(ctx, c.id, encryption) ? c.id
                                                                                             : 0;
    }
    const int id = AddConnection(ctx, row);
    return id > 0 && SaveConnectionEncryption(ctx, id, encryption) ? id : 0;
}

// The demo project with every option on and every sample database, made or brought up to date.
bool PrepareProject(AppContext& ctx, const SampleServer& sample, int connectionId,
                    ProjectSettings& opened) {
    ProjectSettings project;
    // A result of zero or less means no such project exists, so it is created with defaults and
    // loaded again.
    if (LoadProjectByName(ctx, kDemoProject, project) <= 0) {
        if (CreateProjectWithDefaults(ctx, kDemoProject) == 0) return false;
        if (LoadProjectByName(ctx, kDemoProject, project) <= 0) return false;
    }
    project.ProjectName = kDemoProject;
    // Each OnOff option is switched on through its member pointer. Options of other kinds keep
    // their stored values.
    for (const ProjectOption& o : ProjectOptions())
        if (o.kind == OptionKind::OnOff) project.*o.flag = true;
    if (!SaveProjectSettings(ctx, project)) return false;

    std::vector<IdAndName> existing = ListProjectDatabases(ctx, project.ProjectID);
    for (const std::string& name : sample.databases) {
        bool found = false;
        for (const IdAndName& db : existing) {
            if (db.name != name) continue;
            found = true;
            // A sample database that is already in the project is moved to this connection when it
            // points at a different one.
            if (ReadDatabaseConnectionID(ctx, db.id) != connectionId)
                UpdateDatabase(ctx, db.id, name, connectionId);
        }
        // Project databases that are not in the sample stay as they are.
        if (!found && !AddDatabase(ctx, name, project.ProjectID, connectionId)) return false;
    }
    return jobs::OpenProject(ctx, kDemoProject, opened);
}

}  // namespace

DemoResult RunDemo(AppContext& ctx, const DemoOptions& options, const DemoHooks& hooks) {
    DemoResult result;
    SampleServer sample;
    if (!ReadSample(options.Catalogue, sample, result.Error)) {
        // Only catalogue problems count as a usage error; failures after this point do not.
        result.UsageError = true;
        return result;
    }
    if (!EnsureFolder(ctx.ProgramFolder)) {
        result.Error = "cannot create the demo home folder " + ctx.ProgramFolder;
        return result;
    }
    // The DataStore chosen (a file, or a PostgreSQL database), made when it is not there yet.
    const bool present = ctx.DataStoreOnServer() ? DataStoreSession(ctx.DataStoreLocation).Open()
                                                 : FileExists(ctx.DataStorePath());
    // On a server, the DataStore counts as present when a session to DataStoreLocation opens. For
    // a file, DataStorePath must exist.
    if (!present &&
        !CreateDataStore(ctx.DataStoreOnServer() ? ctx.DataStoreLocation : ctx.DataStorePath(),
                         &result.Error))
        return result;

    // Encrypted: the stand-in makes a certificate, writes it beside the DataStore and forces
    // TLS; the connection requires TLS and trusts that certificate alone.
    std::vector<std::string> standinArgs;
    ConnectionEncryption encryption;
    // The certificate lives in the program folder. ctx.Odbc.CaFile and VELLUMARK_TLS_CA_FILE are
    // both set to its path, and the variable overwrites any existing value.
    if (options.Encrypted) {
        const std::string certificate = ctx.ProgramFolder + "/standin-certificate.pem";
        standinArgs = {"--encryption", "on", "--write-certificate", certificate};
        encryption.mode = EncryptionMode::Require;
        ctx.Odbc.CaFile = certificate;
        ::setenv("VELLUMARK_TLS_CA_FILE", certificate.c_str(), 1);
    }
    StandinProcess standin;
    if (!standin.Start(options.StandinProgram, options.Catalogue, &result.Error, 30, standinArgs))
        return result;
    if (hooks.Listening)
        hooks.Listening(
            "SQL Server stand-in listening on 127.0.0.1:" + std::to_string(standin.Port()) +
            (options.Encrypted ? " (encryption required)" : ""));

    const int connectionId = PrepareConnection(ctx, sample, standin.Port(), encryption);
    ProjectSettings project;
    if (connectionId == 0 || !PrepareProject(ctx, sample, connectionId, project)) {
        result.Error = "cannot set up the demo project in " + ctx.DataStoreShown();
        return result;
    }

    // JobEnded is called after each job before that job's result is checked, so it runs even when
    // the job failed.
    const int parseId = jobs::Extract(ctx, project);
    if (hooks.JobEnded) hooks.JobEnded();
    standin.Stop();
    if (parseId <= 0) {
        result.Error = "the extraction created no parse";
        return result;
    }
    DocumentationRequest request;
    request.Project = project;
    request.ParseID = parseId;
    const jobs::DocumentationOutcome outcome = jobs::Document(ctx, request);
    if (hooks.JobEnded) hooks.JobEnded();
    // An empty DefaultPage marks a failed documentation run. SiteIndex may be empty even when the
    // run succeeded.
    if (outcome.DefaultPage.empty()) {
        result.Error = "the documentation run wrote no " + project.OutputFolder + "/Default.htm";
        return result;
    }
    result.DefaultPage = outcome.DefaultPage;
    result.SiteIndex = outcome.SiteIndex;
    return result;
}

}  // namespace vellumark::demo
