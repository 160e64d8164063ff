#pragma once
// Helpers of the extraction tests: the SQL Server stand-in (of tests/support), a job view that
// records every text and progress step, and a program folder with a fresh DataStore in which
// projects, connections and databases are set up and the stored rows read back.

#include <sqlite3.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/AppContext.h"
#include "core/Clock.h"
#include "core/JobView.h"
#include "support/Standin.h"

namespace vellumark::extract_test {

// The source folder of these tests (catalogues, golden files).
std::string TestsFolder();
std::string CatalogPath(const std::string& name);

using vellumark::testing::Standin;

// Remembers every Activity and Item text and the furthest the progress bar went.
class RecordingView : public MemoryJobView {
  public:
    void UpdateStatus(const std::string& s) override {
        MemoryJobView::UpdateStatus(s);
        statuses.push_back(s);
    }
    void UpdateCurrentItem(const std::string& s) override {
        MemoryJobView::UpdateCurrentItem(s);
        items.push_back(s);
    }
    void SetProgressValue(double v) override {
        MemoryJobView::SetProgressValue(v);
        if (v > highest) highest = v;
        ++progressSteps;
    }
    void SetProgressMaximum(double m) override {
        MemoryJobView::SetProgressMaximum(m);
        maximumsSet.push_back(m);
    }
    void LockForJob() override {
        MemoryJobView::LockForJob();
        ++locks;
    }
    void UnlockAfterJob() override {
        MemoryJobView::UnlockAfterJob();
        ++unlocks;
    }
    std::vector<std::string> statuses;
    std::vector<std::string> items;
    std::vector<double> maximumsSet;
    double highest = 0;
    int progressSteps = 0;
    int locks = 0;
    int unlocks = 0;
};

// Column names compare without regard to case (PostgreSQL hands them back in lower case).
struct ColumnNameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using Row = std::map<std::string, std::string, ColumnNameLess>;

// A program folder (a temporary one, or the relative folder given) with a fresh DataStore (of the
// test run's backend: a SQLite file, or a database of the tests' PostgreSQL), a fixed clock and a
// recording view.
class Harness {
  public:
    // `relativeFolder` empty: a fresh temporary folder. Otherwise that folder, relative to the
    // current directory, emptied first (so that the paths in the log are the same everywhere).
    // Either is removed at the end.
    explicit Harness(const std::string& relativeFolder = "");
    ~Harness();

    AppContext ctx;
    RecordingView view;
    FixedClock clock{MakeLocalTime(2026, 12, 5, 9, 7, 3)};

    // A saved connection; returns its id.
    int AddConnection(const std::string& server, int version, const std::string& user = "reader",
                      const std::string& password = "Secret#1", bool trusted = false,
                      bool useConnectionString = false, const std::string& connectionString = "");
    // A project with the defaults, changed by `options`; becomes ctx.CurrentProject.
    int AddProject(const std::string& name,
                   const std::function<void(ProjectSettings&)>& options = nullptr);
    int AddDatabase(const std::string& name, int connectionID);

    // Runs the job; the new parse id.
    int Extract();
    // The job log (with a PostgreSQL DataStore's connection shown as "<DataStore>").
    std::string LogText() const;

    // Makes inserts into `table` fail with `message` (a trigger on either backend).
    void RefuseInserts(const std::string& table, const std::string& message);

    // Rows of a query on the DataStore, every value as text (Null as "<null>").
    std::vector<Row> Query(const std::string& sql) const;
    std::string Single(const std::string& sql) const;
    int Count(const std::string& sql) const;

    const std::string& Folder() const { return folder_; }

  private:
    std::string folder_;
};

}  // namespace vellumark::extract_test
