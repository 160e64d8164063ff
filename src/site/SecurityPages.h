#pragma once
// Who may do what and how big things are, on the modern site: a database's properties and
// sizes (on its page), its Security page (principals, the role tree, the permission matrix and
// the row-level security policies), the page of its classified columns, and the pieces the
// object pages and lists show (the permissions on an object, a column's sensitivity label, a
// table's row count).

#include <string>

#include "site/SiteContext.h"

namespace vellumark::site {

// The database page's section: server and database properties, file sizes, the tables largest
// first, and links to the Security and classified-columns pages. "" when none was read.
std::string DatabaseSizeSection(const SiteContext& site, const DatabasePlan& p);

// Writes the database's Security page and its classified-columns page, each when it has
// something to show.
void SecurityPages(SiteContext& site, const DatabasePlan& p);

// The permissions on one object (and its columns), for its page at `url`; "" for none.
std::string ObjectPermissions(const SiteContext& site, const DatabasePlan& p,
                              const std::string& url, const std::string& schema,
                              const std::string& object);

// The sensitivity label of a table column as a badge; "" when it has none.
std::string ClassificationBadge(const DatabasePlan& p, const std::string& schema,
                                const std::string& table, const std::string& column);

// A table's row count for the lists of tables (" <span class="note">830 rows</span>"); "" when
// it was not read.
std::string TableRowsNote(const DatabasePlan& p, const std::string& schema,
                          const std::string& table);

}  // namespace vellumark::site
