// The triggers of one stored table, with their description and source text.
#include "datastore/Sql.h"
#include "extract/ExtractText.h"
#include "extract/ExtractionStages.h"
#include "extract/ServerStatements.h"

namespace vellumark {

// Turns the trigger list into names, owners and insert, update and delete flags; the read-ahead
// and ExtractTableTriggers both use it, so both query the same names and owners.
std::vector<TriggerToRead> TriggersToRead(const ServerRows& triggers) {
    std::vector<TriggerToRead> out;
    // Checked once for the whole list, since every row has the same fields.
    const bool hasSchema = FieldExists(triggers, "trigger_schema");
    for (std::size_t i = 0; i < triggers.Count(); ++i) {
        TriggerToRead t;
        t.name = triggers.Text(i, "trigger_name");
        t.owner = triggers.Text(i, "trigger_owner");
        t.isUpdate = triggers.Int(i, "isupdate");
        t.isDelete = triggers.Int(i, "isdelete");
        t.isInsert = triggers.Int(i, "isinsert");
        if (hasSchema) {
            // 2005-class servers name the trigger's schema; that is its owner.
            const std::string schema = triggers.Text(i, "trigger_schema");
            if (!t.owner.empty()) t.owner = schema;
        }
        out.push_back(std::move(t));
    }
    return out;
}

void ExtractTableTriggers(ExtractionSession& s, const StoredTable& table) {
    s.Log(2, "Extracting triggers from database '" + s.DB + "' table '" + table.TableName + "'");
    ServerRows triggers =
        s.Run(ServerStatements::Triggers(s.DB, table.TableOwner, table.TableName), 2);
    for (const TriggerToRead& t : TriggersToRead(triggers)) {
        const std::string& name = t.name;
        const std::string& owner = t.owner;
        const long long isUpdate = t.isUpdate;
        const long long isDelete = t.isDelete;
        const long long isInsert = t.isInsert;

        std::string description;
        // The description is looked up under the table's owner and name, not the trigger's owner.
        if (s.DescriptionsWanted())
            description = s.LookupDescription(
                ServerStatements::PartDescription(table.TableOwner, "table", table.TableName,
                                                  "trigger", name),
                "trigger", name);

        s.Log(2, "Retrieving text of trigger '" + name + "'");
        // Source text arrives in several rows and is joined in row order with no separator; no
        // rows leave it empty.
        std::string text;
        ServerRows lines = s.Run(ServerStatements::Text(s.DB, owner, name), 3, 2);
        for (std::size_t l = 0; l < lines.Count(); ++l) text += lines.Text(l, "Text");

        s.Item(s.DB + ".." + name);
        // The trigger row is inserted only once its description and text are known, so a single
        // INSERT holds everything.
        const int triggerID = s.Store().ExecuteSQLReturnIdentity(
            Sql("INSERT INTO t_Triggers (fk_TableID, TriggerName, TriggerOwner, IsInsert, "
                "IsUpdate, "
                "IsDelete, TriggerDescription, TriggerText) VALUES (") +
            Num(table.TableID) + ", " + Str(name) + ", " + Str(owner) + ", " + Num(isInsert) +
            ", " + Num(isUpdate) + ", " + Num(isDelete) + ", " + Str(description) + ", " +
            Str(text) + ")");
        // Registered so later by-name lookups of this trigger are answered from the index.
        s.rows.AddTrigger(triggerID, name);
    }
}

}  // namespace vellumark
