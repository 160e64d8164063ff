#pragma once
// What changed between two parses of a project. Objects are matched by server, database, schema
// (owner) and name, never by id: ids differ in every parse. An object found on one side only is
// added or removed (a renamed object is both); an object on both sides with different parts is
// changed, with one detail per difference.

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "parse/ParseLoad.h"

namespace vellumark::changes {

enum class ChangeKind { Added, Removed, Changed };
const char* ChangeKindName(ChangeKind kind);  // "added", "removed", "changed"

// One difference inside a changed object. Part names what differs ("column", "key",
// "relationship", "description", "source", "parameter", "function", "events", "keys",
// "uniqueness", "table", "step", "schedule", "enabled", "owner"); Name the part's own name
// where it has one (the column, parameter, step, schedule, key...); Property the property of
// the part that changed ("type", "length", "nullable", "identity", "key order", "description",
// "subsystem", "command", "wording", "enabled", ...). Before and After are the two values as
// text; Diff, for a source or a command, the unified diff of the two texts.
struct Detail {
    ChangeKind Kind = ChangeKind::Changed;
    std::string Part, Name, Property, Before, After, Diff;
};

// An object that was added, removed or changed.
struct ObjectChange {
    ChangeKind Kind = ChangeKind::Changed;
    std::string Type;  // "table", "view", "procedure", "function", "trigger", "index",
                       // "full-text catalog", "job", "package"
    std::string Server, Database, Schema, Name;
    std::string Table;            // the table of an index or trigger
    std::vector<Detail> Details;  // changed objects only

    // "dbo.Orders", "dbo.Orders.IX_Orders_Date" (an index), "Nightly Backup" (a job or package).
    std::string QualifiedName() const;
};

struct ParseSide {
    std::int32_t ParseID = 0;
    std::string ParseDate;
    std::string Outcome;  // "" for a complete parse, else how it ended ("failed", ...)
};

struct ChangeSet {
    std::string ProjectName;
    ParseSide From, To;
    std::vector<ObjectChange> Changes;  // by server, database, type, schema, name
    // Edits of the overlay folder's descriptions between the two extractions (type "overlay",
    // no server; details name the part: "description", "column", "parameter", "index"), kept
    // apart from what changed on the server.
    std::vector<ObjectChange> OverlayEdits;  // by database, schema, name
    bool Empty() const { return Changes.empty() && OverlayEdits.empty(); }
};

// The differences from `from` to `to`.
ChangeSet CompareParses(const model::Parse& from, const model::Parse& to);

// The identity of an object of a parse, as the change set names it: "type|server|database|
// schema|name" (for an index or a trigger, with its table). Outputs that mark changed objects
// look their objects up with it.
std::string ObjectKey(const std::string& type, const std::string& server,
                      const std::string& database, const std::string& schema,
                      const std::string& name, const std::string& table = "");
std::string ObjectKey(const ObjectChange& change);

// The keys of every object the change set names (added, removed or changed), for marking them.
std::unordered_set<std::string> ChangedObjectKeys(const ChangeSet& changes);

}  // namespace vellumark::changes
