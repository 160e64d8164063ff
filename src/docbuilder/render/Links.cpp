/*
 * Turns an object's dependency rows into the ordered references its Dependencies section shows,
 * and renders each resolved reference as a link. Each selector keeps a row only when its kind
 * matches and, for most kinds, when the project documents that kind. Table and view pages take
 * rows from the object itself; routine and trigger pages look up the shared DependencyRows by id.
 * DependencyLink turns each reference, once its names are filled, into one line.
 */
#include "docbuilder/render/Links.h"

#include "core/Text.h"
#include "docbuilder/PageNames.h"

namespace vellumark::render {

namespace {
using Kind = ObjectRef::Kind;
using model::ObjectKind;
}  // namespace

// ObjectID is the dependent side of each row. A stored procedure is kept whatever the settings
// say, a view only when views are documented and a trigger only when triggers are; any other kind
// is dropped.
std::vector<ObjectRef> TableDependents(const model::Table& table, const ProjectSettings& project) {
    std::vector<ObjectRef> refs;
    for (const model::Dependency& row : table.Dependents) {
        if (row.DependencyKind == ObjectKind::StoredProcedure)
            refs.push_back(ObjectRef::Of(Kind::Routine, row.ObjectID));
        else if (row.DependencyKind == ObjectKind::View && project.DocumentViews)
            refs.push_back(ObjectRef::Of(Kind::View, row.ObjectID));
        else if (row.DependencyKind == ObjectKind::Trigger && project.DocumentTriggers)
            refs.push_back(ObjectRef::Of(Kind::Trigger, row.ObjectID));
    }
    return refs;
}

// Here the page's view is the user, so the reference takes DependsOnObjectID. Table columns need
// DocumentTables; view columns are always kept.
std::vector<ObjectRef> ViewUses(const model::View& view, const ProjectSettings& project) {
    std::vector<ObjectRef> refs;
    for (const model::Dependency& row : view.Uses) {
        if (row.DependencyKind == ObjectKind::TableColumn && project.DocumentTables)
            refs.push_back(ObjectRef::Of(Kind::TableColumn, row.DependsOnObjectID));
        else if (row.DependencyKind == ObjectKind::ViewColumn)
            refs.push_back(ObjectRef::Of(Kind::ViewColumn, row.DependsOnObjectID));
    }
    return refs;
}

// The other direction: ObjectID names the user. Routines need DocumentStoredProcedures, triggers
// need DocumentTriggers, and views are always kept.
std::vector<ObjectRef> ViewUsedBy(const model::View& view, const ProjectSettings& project) {
    std::vector<ObjectRef> refs;
    for (const model::Dependency& row : view.UsedBy) {
        if (row.DependencyKind == ObjectKind::StoredProcedure && project.DocumentStoredProcedures)
            refs.push_back(ObjectRef::Of(Kind::Routine, row.ObjectID));
        else if (row.DependencyKind == ObjectKind::View)
            refs.push_back(ObjectRef::Of(Kind::View, row.ObjectID));
        else if (row.DependencyKind == ObjectKind::Trigger && project.DocumentTriggers)
            refs.push_back(ObjectRef::Of(Kind::Trigger, row.ObjectID));
    }
    return refs;
}

// rows.Using gives positions into rows.Rows where this routine is the user, and rows whose
// ObjectTypeKind is not StoredProcedure are skipped. Routines used are always kept; columns only
// when their table or view kind is documented.
std::vector<ObjectRef> RoutineUses(const model::DependencyRows& rows, std::int64_t routineId,
                                   const ProjectSettings& project) {
    std::vector<ObjectRef> refs;
    for (std::size_t index : rows.Using(routineId)) {
        const model::Dependency& row = rows.Rows[index];
        if (row.ObjectTypeKind != ObjectKind::StoredProcedure) continue;
        if (row.DependencyKind == ObjectKind::StoredProcedure)
            refs.push_back(ObjectRef::Of(Kind::Routine, row.DependsOnObjectID));
        else if (row.DependencyKind == ObjectKind::TableColumn && project.DocumentTables)
            refs.push_back(ObjectRef::Of(Kind::TableColumn, row.DependsOnObjectID));
        else if (row.DependencyKind == ObjectKind::ViewColumn && project.DocumentViews)
            refs.push_back(ObjectRef::Of(Kind::ViewColumn, row.DependsOnObjectID));
    }
    return refs;
}

// The same filter over rows.UsedBy, taking ObjectID, the side that uses the routine; routines are
// always kept, triggers only when documented.
std::vector<ObjectRef> RoutineUsedBy(const model::DependencyRows& rows, std::int64_t routineId,
                                     const ProjectSettings& project) {
    std::vector<ObjectRef> refs;
    for (std::size_t index : rows.UsedBy(routineId)) {
        const model::Dependency& row = rows.Rows[index];
        if (row.ObjectTypeKind != ObjectKind::StoredProcedure) continue;
        if (row.DependencyKind == ObjectKind::StoredProcedure)
            refs.push_back(ObjectRef::Of(Kind::Routine, row.ObjectID));
        else if (row.DependencyKind == ObjectKind::Trigger && project.DocumentTriggers)
            refs.push_back(ObjectRef::Of(Kind::Trigger, row.ObjectID));
    }
    return refs;
}

// The ObjectTypeKind and DependencyKind pair picks the branch. A routine reference needs
// StoredProcedure with Trigger, a column reference needs Trigger with TableColumn or ViewColumn,
// and every other pair is dropped.
std::vector<ObjectRef> TriggerUses(const model::DependencyRows& rows, std::int64_t triggerId,
                                   const ProjectSettings& project) {
    std::vector<ObjectRef> refs;
    for (std::size_t index : rows.Using(triggerId)) {
        const model::Dependency& row = rows.Rows[index];
        if (row.ObjectTypeKind == ObjectKind::StoredProcedure &&
            row.DependencyKind == ObjectKind::Trigger && project.DocumentStoredProcedures)
            refs.push_back(ObjectRef::Of(Kind::Routine, row.DependsOnObjectID));
        else if (row.ObjectTypeKind == ObjectKind::Trigger &&
                 row.DependencyKind == ObjectKind::TableColumn && project.DocumentTables)
            refs.push_back(ObjectRef::Of(Kind::TableColumn, row.DependsOnObjectID));
        else if (row.ObjectTypeKind == ObjectKind::Trigger &&
                 row.DependencyKind == ObjectKind::ViewColumn && project.DocumentViews)
            refs.push_back(ObjectRef::Of(Kind::ViewColumn, row.DependsOnObjectID));
    }
    return refs;
}

// A column links to its owner's page plus "#" and its ID, the anchor column tables put on each
// column name; for example column 7 links to that page plus "#7" and reads "owner.column".
// Routines go through PageNames::Routine, with IsFunction choosing the page form; views and
// triggers link to their pages by ID.
std::string DependencyLink(std::int64_t databaseId, const ObjectRef& ref) {
    std::string page, text;
    switch (ref.RefKind) {
        case Kind::TableColumn:
        case Kind::ViewColumn:
            page = PageNames::Object(databaseId,
                                     ref.RefKind == Kind::TableColumn ? PageNames::Kind::Table
                                                                      : PageNames::Kind::View,
                                     HtmlEscape(ref.OwnerID)) +
                   "#" + std::to_string(ref.ID);
            text = HtmlEscape(ref.OwnerName) + "." + HtmlEscape(ref.Name);
            break;
        case Kind::Routine:
            page = PageNames::Routine(databaseId, ref.ID, ref.IsFunction);
            text = HtmlEscape(ref.Name);
            break;
        case Kind::View:
            page = PageNames::Object(databaseId, PageNames::Kind::View, ref.ID);
            text = HtmlEscape(ref.Name);
            break;
        case Kind::Trigger:
            page = PageNames::Object(databaseId, PageNames::Kind::Trigger, ref.ID);
            text = HtmlEscape(ref.Name);
            break;
    }
    return "<a href=\"" + page + "\">" + text + "</a><br>\r\n";
}

// Empty when refs is empty, which the page bodies test when choosing between a list and a
// none-found sentence.
std::string DependencyLinks(std::int64_t databaseId, const std::vector<ObjectRef>& refs) {
    std::string links;
    for (const ObjectRef& ref : refs) links += DependencyLink(databaseId, ref);
    return links;
}

}  // namespace vellumark::render
