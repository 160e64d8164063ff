#pragma once
// The navigation tree of the modern site as one script file (assets/nav-tree.js): servers,
// their databases, schemas, the kinds of object and the objects, each with its page. Pages
// stay small: the script builds the tree from this file and keeps its place between pages.

#include <string>

#include "site/SitePlan.h"

namespace vellumark::site {

// window.vmkTree = [node, ...], a node being [label, url] or [label, url, [node, ...]].
std::string NavTreeScript(const SitePlan& plan);

}  // namespace vellumark::site
