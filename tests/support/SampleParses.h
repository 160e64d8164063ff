#pragma once
// A DataStore made for the documentation tests: a fresh file in a temporary program folder, a
// fixed clock, a recording job view, and small helpers that insert catalogue rows and return
// their keys; and the two hand-made parses the golden files are built from, DemoParse() and
// LedgerParse().

#include <cstdint>
#include <string>

#include "core/AppContext.h"
#include "datastore/DataStoreClass.h"
#include "docbuilder/DocBuilderClass.h"
#include "support/TestHome.h"

namespace vellumark::doctest {

class DocTestBed {
  public:
    DocTestBed();

    AppContext& ctx() { return t.ctx; }
    MemoryJobView& view() { return t.view; }
    const std::string& OutputFolder() const { return project.OutputFolder; }
    // What a documentation run of the bed's parse is asked: its project and parse.
    DocumentationRequest request() const;
    std::string Read(const std::string& fileName) const;  // a file of the output folder
    std::string LogText() const;                          // the current job log

    // Every Document... option and output switched on or off at once (HTML stays on).
    void SetAllOptions(bool on);

    // ---- rows ----
    std::int64_t Insert(const Sql& statement);
    std::int64_t AddProject(const std::string& name);  // also loads it as `project`
    std::int64_t AddConnection(const std::string& server);
    std::int64_t AddDatabase(const std::string& name, std::int64_t connectionId,
                             const std::string& description = "");
    std::int64_t AddParse(const std::string& isoDate = "2026-11-30 16:45:00");
    std::int64_t AddTable(std::int64_t databaseId, const std::string& name,
                          const std::string& primaryKeyName = "",
                          const std::string& description = "");
    struct Column {
        std::string name, type;
        int length = 0;
        bool nullable = false, identity = false, primaryKey = false;
        int keySequence = 0;
        std::string description;
    };
    std::int64_t AddColumn(std::int64_t tableId, const Column& column);
    void AddRelationship(std::int64_t primaryKeyColumnId, std::int64_t foreignKeyColumnId,
                         const std::string& primaryKeyName, const std::string& foreignKeyName);
    std::int64_t AddTrigger(std::int64_t tableId, const std::string& name, bool onInsert,
                            bool onUpdate, bool onDelete, const std::string& text = "");
    std::int64_t AddIndex(std::int64_t tableId, const std::string& name,
                          const std::string& description);
    void AddIndexColumn(std::int64_t indexId, std::int64_t columnId);
    std::int64_t AddView(std::int64_t databaseId, const std::string& name, const std::string& text,
                         const std::string& description = "");
    std::int64_t AddViewColumn(std::int64_t viewId, const std::string& name,
                               const std::string& type, int length, bool nullable, bool identity);
    std::int64_t AddRoutine(std::int64_t databaseId, const std::string& name, bool isFunction,
                            const std::string& text = "");
    void AddDependency(std::int64_t databaseId, std::int64_t objectId,
                       const std::string& objectType, std::int64_t dependsOnId,
                       const std::string& dependencyType);
    std::int64_t AddFullTextCatalog(std::int64_t databaseId, const std::string& name);
    std::int64_t AddPackage(std::int64_t connectionId, const std::string& name);
    std::int64_t AddJob(std::int64_t connectionId, const std::string& name);

    std::int64_t projectId = 0;
    std::int64_t parseId = 0;
    // The project the bed documents, with its options and output folder.
    ProjectSettings project;
    double helpCompileLimit = 1800;

    testing::TestContext t;
    DataStoreClass ds;
};

// The hand-made parse of the site, table and view tests: project "Demo" with the databases Orders
// and Archive on server SRV1 (through two connections) and the empty database HR on SRV2. Orders
// has tables with identity and key flags, lengths, descriptions with characters HTML must escape,
// two foreign keys on one column, a compound key stored out of key order, triggers, indexes (one
// key without a column), dependencies of every kind, and views whose SQL holds CR LF, tabs, double
// spaces, "<", ">" and "&".
void DemoParse(DocTestBed& bed);

struct LedgerIds {
    std::int64_t srva = 0, srvb = 0, sales = 0, stock = 0, empty = 0;
    std::int64_t customer = 0, orders = 0, customerName = 0, orderId = 0, orderCustomer = 0;
    std::int64_t getOrders = 0, total = 0, calls = 0, odd = 0;
    std::int64_t insertTrigger = 0, updateTrigger = 0;
    std::int64_t view = 0, viewColumn = 0;
    std::int64_t backup = 0;
};

// The hand-made parse of the procedure, trigger, index, full-text, package, job, RTF, text and
// HTML Help tests: project "Ledger" with the databases Sales and Stock on server SRVA (a
// 2005-class connection) and the empty database Empty on SRVB. Returns the keys of its rows.
LedgerIds LedgerParse(DocTestBed& bed);

// Every option on (colour coding, dependencies, descriptions in HTML; RTF descriptions off),
// and no HTML Help compiler, so nothing is compiled.
void LedgerOptions(DocTestBed& bed);

// A builder set up like a run: output folder made, the RTF report and the text reports
// created with their headers.
void PrepareBuilder(DocTestBed& bed, DocBuilderClass& builder);

}  // namespace vellumark::doctest
