#pragma once
// A change set as text (terminal and mail), JSON (docs/changes.schema.json) and HTML.

#include <functional>
#include <string>

#include "changes/ChangeSet.h"

namespace vellumark::changes {

// Plain text, lines ending in "\n": a heading, then per database (and per server for jobs and
// packages) one line per object ("+" added, "-" removed, "~" changed) with its details indented
// below, source differences as unified diffs, and a count. Nothing at all when nothing changed.
std::string ChangesText(const ChangeSet& changes);

// The JSON document described by docs/changes.schema.json (two-space indent, keys in a fixed
// order, a final line end).
std::string ChangesJson(const ChangeSet& changes);

// A complete HTML page (UTF-8, its own style sheet) for a browser or a mail.
std::string ChangesHtml(const ChangeSet& changes);

// The same content without <html>, <head> and <body>, for a page of a site: a heading, a
// summary and one section per database. Every element sits inside <div class="vm-changes">.
std::string ChangesHtmlBody(const ChangeSet& changes);
// What a site adds to that content: where an entry's object (detail null) or a detail's part
// lives ("" for nowhere; the object's name and the detail's label then link there), and how a
// parse's date is shown.
struct HtmlBodyLinks {
    std::function<std::string(const ObjectChange&, const Detail*)> Href;
    std::function<std::string(const std::string&)> Date;
};
std::string ChangesHtmlBody(const ChangeSet& changes, const HtmlBodyLinks& links);
// "+", "-" or "~"; the words of a detail ("column Email type: int -> bigint").
const char* ChangeMarkText(ChangeKind kind);
std::string DetailText(const Detail& detail);

// The id of an object's entry in ChangesHtmlBody, for links to it: "change." and the parts
// of the object's identity (type, server, database, schema, table, name) joined by ".", each
// with ASCII letters, digits, "-" and "_" kept and every other byte written "~XX" (hex).
std::string ChangeAnchor(const ObjectChange& change);

// The change set's page title: "Changes since <date of the earlier parse>".
std::string ChangesTitle(const ChangeSet& changes);

}  // namespace vellumark::changes
