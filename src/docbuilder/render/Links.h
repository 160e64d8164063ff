#pragma once
// The links between object pages: which objects a page's Dependencies section names (chosen by
// the dependency rows and the kinds the project documents), and the link to a resolved
// reference.

#include <cstdint>
#include <string>
#include <vector>

#include "core/AppContext.h"
#include "parse/Model.h"

namespace vellumark::render {

using model::ObjectRef;

// The unresolved references each page shows, in the order it shows them; the builder has the
// reader fill their names before the page is rendered.
// A table: the routines, views and triggers that depend on it.
std::vector<ObjectRef> TableDependents(const model::Table& table, const ProjectSettings& project);
// A view: the columns it uses, and the routines, views and triggers that use it.
std::vector<ObjectRef> ViewUses(const model::View& view, const ProjectSettings& project);
std::vector<ObjectRef> ViewUsedBy(const model::View& view, const ProjectSettings& project);
// A routine: the routines and columns it uses, and the routines and triggers that use it.
std::vector<ObjectRef> RoutineUses(const model::DependencyRows& rows, std::int64_t routineId,
                                   const ProjectSettings& project);
std::vector<ObjectRef> RoutineUsedBy(const model::DependencyRows& rows, std::int64_t routineId,
                                     const ProjectSettings& project);
// A trigger: the routines and columns it uses.
std::vector<ObjectRef> TriggerUses(const model::DependencyRows& rows, std::int64_t triggerId,
                                   const ProjectSettings& project);

// One line of a Dependencies section: the link to the object's page (a column's to its anchor on
// its table or view page) with its name (a column's as owner.column), and "<br>" CR LF.
std::string DependencyLink(std::int64_t databaseId, const ObjectRef& ref);
std::string DependencyLinks(std::int64_t databaseId, const std::vector<ObjectRef>& refs);

}  // namespace vellumark::render
