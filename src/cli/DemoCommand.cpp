// vellumark demo: starts the SQL Server stand-in on the bundled sample catalogue, sets up a
// DataStore, a connection and a project with every option on in a demo home folder, extracts,
// documents, stops the stand-in and prints the path of Default.htm.
#include <stdlib.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <memory>

#include "Catalogue.h"
#include "cli/CommandLine.h"
#include "cli/StandinProcess.h"
#include "cli/TerminalJobView.h"
#include "core/AppContext.h"
#include "core/ConnectionEncryption.h"
#include "core/FileNames.h"
#include "core/ProjectOptions.h"
#include "core/Text.h"
#include "datastore/ConnectionSettings.h"
#include "datastore/DataStoreSession.h"
#include "datastore/ProjectStatements.h"
#include "docbuilder/DocumentationRun.h"
#include "docbuilder/site/ModernSiteRun.h"
#include "extract/ExtractionRun.h"

namespace vellumark {

namespace {

namespace fs = std::filesystem;

const char* const kDemoProject = "Harbour Lights Demo";

std::string ExecutableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path().string() : exe.parent_path().string();
}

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
    out.versionId = server.Is2005Class() ? 3 : 2;
    // The catalogue's own databases: the stand-in adds the system ones to every server.
    for (const standin::Database& db : server.databases) {
        bool system = false;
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
        if (c.name.rfind("127.0.0.1,", 0) != 0) continue;
        ConnectionRow existing = ReadConnection(ctx, c.id);
        if (existing.DatabaseUserName != sample.user) continue;
        row.ConnectionID = c.id;
        return UpdateConnection(ctx, row) && SaveConnectionEncryption(ctx, c.id, encryption) ? c.id
                                                                                             : 0;
    }
    const int id = AddConnection(ctx, row);
    return id > 0 && SaveConnectionEncryption(ctx, id, encryption) ? id : 0;
}

// The demo project with every option on and every sample database, made or brought up to date.
bool PrepareProject(AppContext& ctx, const SampleServer& sample, int connectionId) {
    ProjectSettings project;
    if (LoadProjectByName(ctx, kDemoProject, project) <= 0) {
        if (CreateProjectWithDefaults(ctx, kDemoProject) == 0) return false;
        if (LoadProjectByName(ctx, kDemoProject, project) <= 0) return false;
    }
    project.ProjectName = kDemoProject;
    for (const ProjectOption& o : ProjectOptions())
        if (o.kind == OptionKind::OnOff) project.*o.flag = true;
    if (!SaveProjectSettings(ctx, project)) return false;

    std::vector<IdAndName> existing = ListProjectDatabases(ctx, project.ProjectID);
    for (const std::string& name : sample.databases) {
        bool found = false;
        for (const IdAndName& db : existing) {
            if (db.name != name) continue;
            found = true;
            if (ReadDatabaseConnectionID(ctx, db.id) != connectionId)
                UpdateDatabase(ctx, db.id, name, connectionId);
        }
        if (!found && !AddDatabase(ctx, name, project.ProjectID, connectionId)) return false;
    }
    if (LoadProjectByName(ctx, kDemoProject, project) <= 0) return false;
    project.ProjectName = kDemoProject;
    ctx.CurrentProject = project;
    SetOutputFolder(ctx);
    return true;
}

}  // namespace

void AddDemoCommand(CLI::App& app, CliState& state) {
    auto catalog = std::make_shared<std::string>();
    auto encrypted = std::make_shared<bool>(false);
    auto* cmd = app.add_subcommand(
        "demo",
        "Start the SQL Server stand-in on the bundled sample catalogue, extract and document a "
        "sample project in a demo home folder (default: the folder 'demo' beside the executable, "
        "or --home), and print the path of Default.htm and of the modern site's index.html");
    cmd->add_option("--catalog", *catalog, "Catalogue file to serve instead of the bundled sample");
    cmd->add_flag("--encrypted", *encrypted,
                  "The stand-in forces encryption with a certificate made for this run; the "
                  "connection requires it and checks the certificate");
    cmd->callback([&state, catalog, encrypted] {
        const std::string exeFolder = ExecutableFolder();
        if (state.home.empty() && !std::getenv("VELLUMARK_HOME")) state.home = exeFolder + "/demo";
        state.prepare();
        AppContext& ctx = *state.ctx;

        std::string catalogue = catalog->empty() ? exeFolder + "/catalogs/sample.json" : *catalog;
        std::string error;
        SampleServer sample;
        if (!ReadSample(catalogue, sample, error)) {
            PrintError(error);
            state.exitStatus = kExitUsage;
            return;
        }
        if (!EnsureFolder(ctx.ProgramFolder)) {
            PrintError("cannot create the demo home folder " + ctx.ProgramFolder);
            state.exitStatus = kExitJobErrors;
            return;
        }
        if (!FileExists(ctx.DataStorePath()) && !CreateDataStore(ctx.DataStorePath(), &error)) {
            PrintError(error);
            state.exitStatus = kExitJobErrors;
            return;
        }

        // Encrypted: the stand-in makes a certificate, writes it beside the DataStore and forces
        // TLS; the connection requires TLS and trusts that certificate alone.
        std::vector<std::string> standinArgs;
        ConnectionEncryption encryption;
        if (*encrypted) {
            const std::string certificate = ctx.ProgramFolder + "/standin-certificate.pem";
            standinArgs = {"--encryption", "on", "--write-certificate", certificate};
            encryption.mode = EncryptionMode::Require;
            ::setenv("VELLUMARK_TLS_CA_FILE", certificate.c_str(), 1);
        }
        StandinProcess standin;
        if (!standin.Start(exeFolder + "/vellumark-standin", catalogue, &error, 30, standinArgs)) {
            PrintError(error);
            state.exitStatus = kExitJobErrors;
            return;
        }
        std::cerr << "SQL Server stand-in listening on 127.0.0.1:" << standin.Port()
                  << (*encrypted ? " (encryption required)" : "") << "\n";

        const int connectionId = PrepareConnection(ctx, sample, standin.Port(), encryption);
        if (connectionId == 0 || !PrepareProject(ctx, sample, connectionId)) {
            PrintError("cannot set up the demo project in " + ctx.DataStorePath());
            state.exitStatus = kExitJobErrors;
            return;
        }

        auto* terminal = dynamic_cast<TerminalJobView*>(ctx.View);
        const int parseId = RunExtraction(ctx);
        if (terminal) terminal->Finish();
        standin.Stop();
        if (parseId <= 0) {
            PrintError("the extraction created no parse");
            state.exitStatus = kExitJobErrors;
            return;
        }
        ctx.CurrentParseID = parseId;
        RunDocumentation(ctx);
        if (terminal) terminal->Finish();

        const std::string page = ctx.CurrentProject.OutputFolder + "/Default.htm";
        if (!FileExists(page)) {
            PrintError("the documentation run wrote no " + page);
            state.exitStatus = kExitJobErrors;
            return;
        }
        if (terminal && !terminal->Errors().empty()) state.exitStatus = kExitJobErrors;
        std::cout << page << "\n";
        const std::string site = ModernSiteIndexPath(ctx.CurrentProject.OutputFolder);
        if (ctx.CurrentProject.ModernSite && FileExists(site)) std::cout << site << "\n";
    });
}

}  // namespace vellumark
