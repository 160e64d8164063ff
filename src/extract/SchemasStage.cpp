// Stage 2: the database's schemas (2005-class servers), each with the value of an extended
// property attached to it.
#include "datastore/Sql.h"
#include "extract/ExtractionStages.h"
#include "extract/ServerStatements.h"

namespace vellumark {

void ExtractSchemas(ExtractionSession& s) {
    s.Status("Extracting schemas from database " + s.DB);
    s.Log(1, "Extracting schemas from database '" + s.DB + "'");
    ServerRows schemas = s.Run(ServerStatements::Schemas(s.DB), 1);
    for (std::size_t i = 0; i < schemas.Count(); ++i) {
        s.Store().ExecuteSQLReturnIdentity(
            Sql("INSERT INTO t_Schemas (fk_ParseID, fk_DatabaseID, SchemaName, SchemaDatabaseID, "
                "SchemaPrincipalID, SchemaDescription) VALUES (") +
            Num(s.ParseID) + ", " + Num(s.DatabaseID) + ", " + Str(schemas.Text(i, "name")) + ", " +
            Num(schemas.Int(i, "schema_id")) + ", " + Num(schemas.Int(i, "principal_id")) + ", " +
            Str(schemas.Text(i, "value")) + ")");
    }
}

}  // namespace vellumark
