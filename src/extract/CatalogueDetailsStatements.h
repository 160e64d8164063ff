#pragma once
// The statements of the catalogue details stage: what the catalog views of SQL Server 2005 and
// later (and the system tables of SQL Server 2000) hold beyond the system procedures' answers,
// asked set-based (a handful of statements per database, each over a whole view) and only of
// the views and columns the server's version has.

#include <string>
#include <vector>

namespace vellumark {

// One statement over one catalog view. `key` names it for the stage; `view` is what a warning
// names when the view could not be read.
struct CatalogueQuery {
    std::string key;
    std::string view;
    std::string sql;
};

// The server's product version and the database's collation, asked first.
std::string CatalogueVersionStatement(const std::string& db);
// The release year of a product version ("16.0.4085.2" is 2022); 0 when it is not one.
int CatalogueVersionYear(const std::string& productVersion);

// The statements for a server of that release year: the catalog views from 2005, the system
// tables of SQL Server 2000 before (their columns named as the views name them). From 2005
// they include the server's and database's properties, the files' and tables' sizes and the
// sensitivity classifications, and with `security` the database principals, role members,
// permissions and row-level security policies (never the logins: only the name of a user's
// login, through SUSER_SNAME).
std::vector<CatalogueQuery> CatalogueDetailQueries(const std::string& db, int year,
                                                   bool security = true);

}  // namespace vellumark
