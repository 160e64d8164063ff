#pragma once
// Pieces that several kinds of pages of the modern site share: a description, the start of a
// schema-scoped object's page, its database and schema properties, a source text block and the
// "Uses" and "Used by" lists.

#include <cstdint>
#include <string>

#include "site/SiteContext.h"

namespace vellumark::site {

// A description paragraph ("" for no text).
std::string Description(const std::string& text);
// The mark of a description the overlay folder gave ("overlay") or differs from ("overlay
// differs", its text in the title); "" for other places. `partKind`: "", "column", "parameter".
std::string OverlayMark(const SiteContext& site, const DatabasePlan& p, const std::string& schema,
                        const std::string& object, const char* partKind = "",
                        const std::string& part = "");

// The start of a schema-scoped object's page: its search entry (page and object) and the
// heading with the description, into `body`; returns the search page's number.
int ObjectPageStart(SiteContext& site, const DatabasePlan& p, const Address& a, SearchKind kind,
                    const std::string& kindLabel, const std::string& name,
                    const std::string& description, std::string& body);

// The database and schema rows of a schema-scoped object's properties.
std::string DatabaseAndSchemaProps(const SiteContext& site, const DatabasePlan& p,
                                   const Address& a);

// The "Source" section: the text colour coded, a copy button and the plain text it copies.
std::string SourceBlock(SiteContext& site, const std::string& source);

// The "Uses" and "Used by" sections of an object (those its kind has); "" when the project does
// not document dependencies.
std::string UsesBlock(const SiteContext& site, const DatabasePlan& p, const std::string& from,
                      Use::Kind kind, std::int64_t id);

}  // namespace vellumark::site
