#pragma once
// The bodies of the server-level pages, pure functions of the model: a DTS package's properties,
// and a job's properties, steps and schedules (the builder reads the steps and schedules first).
// Catalogue text is HTML-escaped here.

#include <string>

#include "docbuilder/render/HtmlTable.h"
#include "parse/Model.h"

namespace vellumark::render {

// A package page: one table of name, description, owner, size and creation date.
std::string PackagePageBody(const TableColours& colours, const model::Package& package);

// A job page: the properties table, "Job Steps" with the steps in step order, and "Job Schedule"
// with one table per schedule in the order stored (no duration row for a one-time schedule).
std::string JobPageBody(const TableColours& colours, const model::Job& job);

}  // namespace vellumark::render
