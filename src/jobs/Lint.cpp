/*
 * Serves the lint and overlay use cases from a parse read out of the DataStore, turning every
 * exception into an Error field instead of throwing. LoadParseWithOverlay reads the parse and,
 * when a folder is given, applies the overlay, collecting its marks and the files that matched
 * nothing; Lint builds on it. The two overlay writers read the bare parse, and the script writer
 * reads the overlay texts beside it. StoredCatalogueFacts answers the rules' catalogue questions
 * from the detail records stored with each database.
 */
#include "jobs/Lint.h"

#include <exception>
#include <filesystem>
#include <fstream>

#include "datastore/DataStoreClass.h"
#include "overlay/Overlay.h"

namespace vellumark::jobs {

namespace {

namespace fs = std::filesystem;

// A fresh store for each call, pointed at the context's DataStore connection string; LoadParse
// does the reading.
model::Parse ReadParse(AppContext& ctx, int parseId) {
    DataStoreClass store(ctx);
    store.SetConnectionString(ctx.DataStoreConnectionString);
    return model::LoadParse(store, parseId);
}

// Creates missing parent folders, ignoring a failure there so that it surfaces as a failed write,
// and replaces any existing file; returns "" on success or an error line.
std::string WriteText(const fs::path& path, const std::string& text) {
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // The stream's state is checked after close, so errors that only appear when the buffer is
    // flushed are caught too.
    return out ? "" : "cannot write " + path.string();
}

// What the catalogue details stage kept with the parse (SQL Server 2005 and later): which index
// is clustered, and each check and foreign-key constraint's state. A database without details
// (an older parse, SQL Server 2000) says nothing, and the rules that need them are skipped.
class StoredCatalogueFacts : public lint::CatalogueFacts {
  public:
    std::optional<bool> IsClustered(const model::DatabaseParse& db, const model::Table& t,
                                    const model::Index& i) const override {
        // No details at all means the parse cannot say, so the rule is skipped rather than the
        // index being taken as non-clustered.
        if (!db.Details.Present) return std::nullopt;
        const model::DetailRecord* row = db.Details.Index(t.TableOwner, t.TableName, i.IndexName);
        if (!row) return std::nullopt;
        // Prefix match: an IndexType beginning with "CLUSTERED" counts, while "NONCLUSTERED"
        // begins with N and does not.
        return row->Get("IndexType").rfind("CLUSTERED", 0) == 0;
    }
    std::optional<std::vector<lint::ConstraintState>> Constraints(
        const model::DatabaseParse& db, const model::Table& t) const override {
        if (!db.Details.Present) return std::nullopt;
        std::vector<lint::ConstraintState> out;
        for (const model::DetailRecord* row :
             db.Details.ConstraintsOf("table", t.TableOwner, t.TableName)) {
            const std::string& type = row->Get("ConstraintType");
            // Constraints of any other type are left out of the list.
            if (type != "CHECK" && type != "FOREIGN KEY") continue;
            // The stored flags are turned into the negative form ConstraintState holds: IsEnabled
            // false becomes IsDisabled true, IsTrusted false becomes IsNotTrusted true.
            out.push_back({row->Get("ConstraintName"), type == "CHECK" ? "check" : "foreign key",
                           !row->Flag("IsEnabled"), !row->Flag("IsTrusted")});
        }
        return out;
    }
};

}  // namespace

LoadedParse LoadParseWithOverlay(AppContext& ctx, int parseId, const std::string& overlayFolder) {
    LoadedParse loaded;
    try {
        loaded.Parse = ReadParse(ctx, parseId);
        // An empty folder name means no overlay: the parse is returned as stored, with no marks or
        // warnings.
        if (!overlayFolder.empty()) {
            const overlay::Applied applied =
                overlay::ApplyOverlay(loaded.Parse, overlay::ReadOverlay(overlayFolder));
            loaded.Marks = applied.Marks;
            // Overlay files that match no object are warnings, not errors; the rest of the overlay
            // still applies.
            for (const std::string& file : applied.Unmatched)
                loaded.Warnings.push_back("overlay file " + file + " names no object of parse " +
                                          std::to_string(parseId));
        }
    } catch (const std::exception& e) {
        // When the overlay throws, Parse already holds the loaded parse, so callers must check
        // Error first, as Lint does.
        loaded.Error = e.what();
    }
    return loaded;
}

LintOutcome Lint(AppContext& ctx, int parseId, const std::string& rulesFile,
                 const std::string& overlayFolder) {
    LintOutcome outcome;
    try {
        // Without a rules file the LintSettings defaults apply; the file is read before the parse,
        // so a bad rules file fails without touching the DataStore.
        const lint::LintSettings settings =
            rulesFile.empty() ? lint::LintSettings{} : lint::ReadLintSettings(rulesFile);
        LoadedParse loaded = LoadParseWithOverlay(ctx, parseId, overlayFolder);
        if (!loaded.Error.empty()) {
            outcome.Error = loaded.Error;
            return outcome;
        }
        outcome.Warnings = std::move(loaded.Warnings);
        // The temporary StoredCatalogueFacts binds to RunLint's const reference and lives until
        // that call returns.
        outcome.Result = lint::RunLint(loaded.Parse, settings, StoredCatalogueFacts());
        // Coverage is counted on the same parse the rules saw, after any overlay was applied.
        outcome.Coverage = model::CoverageOf(loaded.Parse);
    } catch (const std::exception& e) {
        outcome.Error = e.what();
    }
    return outcome;
}

OverlayOutcome WriteOverlaySkeleton(AppContext& ctx, int parseId, const std::string& folder,
                                    bool undocumentedOnly) {
    OverlayOutcome outcome;
    try {
        const model::Parse parse = ReadParse(ctx, parseId);
        for (const auto& [file, text] : overlay::OverlaySkeleton(parse, undocumentedOnly)) {
            const fs::path path = fs::path(folder) / file;
            std::error_code ec;
            // An existing file is never overwritten, so edits to it survive a rerun; it is listed
            // in Kept instead.
            if (fs::exists(path, ec)) {
                outcome.Kept.push_back(path.string());
                continue;
            }
            if (std::string error = WriteText(path, text); !error.empty()) {
                // The first failed write stops the run; files written before it stay on disk and
                // in Written.
                outcome.Error = error;
                return outcome;
            }
            outcome.Written.push_back(path.string());
        }
    } catch (const std::exception& e) {
        outcome.Error = e.what();
    }
    return outcome;
}

OverlayOutcome WriteOverlayScript(AppContext& ctx, int parseId, const std::string& overlayFolder,
                                  const std::string& file) {
    OverlayOutcome outcome;
    try {
        const model::Parse parse = ReadParse(ctx, parseId);
        const overlay::Overlay texts = overlay::ReadOverlay(overlayFolder);
        // Each line of the header starts with "--", so the header is a T-SQL comment; it records
        // the project, parse id and parse date the script was built against.
        const std::string header =
            "-- Descriptions of the overlay folder for project " + parse.ProjectName +
            ", against parse " + std::to_string(parseId) + " (" + parse.ParseDateIso +
            ").\n-- sp_addextendedproperty where that parse had no description, "
            "sp_updateextendedproperty where it had another.\n-- Review it, then run it with "
            "sqlcmd or tsql; each database is one transaction.\n";
        // Written to `file` as given; on success that path is the only entry in Written.
        if (std::string error = WriteText(file, overlay::OverlayScript(parse, texts, header));
            !error.empty()) {
            outcome.Error = error;
            return outcome;
        }
        outcome.Written.push_back(file);
    } catch (const std::exception& e) {
        outcome.Error = e.what();
    }
    return outcome;
}

}  // namespace vellumark::jobs
