#pragma once
// The bodies of the object pages of the site, each a pure function of the model: the builder
// reads the object, has its references resolved, converts its source, and hands all of it here.
// Catalogue text is HTML-escaped here; the converted source comes in as HTML.

#include <cstdint>
#include <string>
#include <vector>

#include "core/AppContext.h"
#include "docbuilder/render/HtmlTable.h"
#include "parse/Model.h"

namespace vellumark::render {

// What every object page of a database is rendered with.
struct PageContext {
    const ProjectSettings& Project;
    TableColours Colours;
    std::int64_t DatabaseID = 0;
};

// The source sections of views, routines and triggers: the converted display and the
// copy-and-paste text.
struct SourceHtml {
    std::string Display, Copy;
};

// The column flags as the table page (HTML) and the RTF report show them.
struct ColumnFlags {
    std::string Html, Rtf;
};
ColumnFlags FlagsOf(const model::Column& column);
// True when a stored length text reads as a number above 0 (the length is then shown).
bool LengthIsShown(const std::string& length);

// A table page: description, columns with flags and relationships (resolved), triggers,
// compound primary key, indexes and, when documented, the dependents (resolved).
std::string TablePageBody(const PageContext& page, const model::Table& table,
                          const std::vector<model::ObjectRef>& dependents);
// The key columns of a compound primary key in key order; empty for a key of one column.
std::vector<const model::Column*> CompoundKeyColumns(const model::Table& table);

// A view page: description, columns, dependencies both ways (resolved), SQL.
std::string ViewPageBody(const PageContext& page, const model::View& view,
                         const std::vector<model::ObjectRef>& uses,
                         const std::vector<model::ObjectRef>& usedBy, const SourceHtml& source);

// A stored procedure or function page: description, parameters (with their descriptions when
// showDescription), dependencies both ways (resolved), SQL.
std::string RoutinePageBody(const PageContext& page, const model::Routine& routine,
                            bool showDescription, const std::vector<model::ObjectRef>& uses,
                            const std::vector<model::ObjectRef>& usedBy, const SourceHtml& source);

// A trigger page: description, table and events, what it depends on (resolved), SQL.
std::string TriggerPageBody(const PageContext& page, const model::Trigger& trigger,
                            const std::vector<model::ObjectRef>& uses, const SourceHtml& source);

}  // namespace vellumark::render
