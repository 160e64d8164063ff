// Stage 1: the database's own description from its MS_Description extended property.
#include "core/Text.h"
#include "datastore/Sql.h"
#include "extract/ExtractText.h"
#include "extract/ExtractionStages.h"
#include "extract/ServerStatements.h"

namespace vellumark {

void ExtractDatabaseDescription(ExtractionSession& s) {
    s.Status("Extracting database description from database " + s.DB);
    s.Log(1, "Extracting database description from database '" + s.DB + "'");
    ServerRows found = s.Run(ServerStatements::DatabaseDescription(), 1);
    std::string description;
    for (std::size_t i = 0; i < found.Count(); ++i) {
        if (ToUpperAscii(found.Text(i, "name")) == "MS_DESCRIPTION") {
            description = found.Text(i, "value");
            s.Log(2, "Found MS_Description extended property database description '" + description +
                         "' for database '" + s.DB + "'");
        }
        // Every row after the one that gave the description writes it again.
        if (!description.empty())
            s.Store().ExecuteSQL(Sql("UPDATE t_Databases SET DatabaseDescription = ") +
                                 Str(description) + " WHERE DatabaseID = " + Num(s.DatabaseID) +
                                 " ");
    }
}

}  // namespace vellumark
