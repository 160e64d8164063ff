#pragma once
// A small SELECT evaluator over the catalogue's virtual tables: fn_listextendedproperty (all
// three spellings), sys.schemas, sys.extended_properties and this connection's row of
// sys.dm_exec_connections (2005-class servers), plus SELECT
// without FROM for @@spid, @@version, db_name() and the like. Joins on equality, WHERE with
// AND/OR/NOT, =, <>, LIKE, IN, IS NULL, ORDER BY.

#include <string>

#include "Catalogue.h"
#include "ResultModel.h"
#include "Statement.h"

namespace vellumark::standin {

struct QueryContext {
    const Server& server;
    const Database& db;  // the current database
    const Login& login;
    int spid = 51;
    bool encrypted = false;  // this connection's traffic goes through TLS
};

CallOutput RunSelect(const QueryContext& ctx, const SelectStatement& select);

}  // namespace vellumark::standin
