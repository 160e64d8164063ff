#pragma once
// The modern site's fixed files: its one stylesheet and its one script (search box, search page,
// copy buttons). Both are written into assets/ of every site; nothing is fetched from outside.

#include <string_view>

namespace vellumark::site {

std::string_view StyleSheet();
std::string_view SiteScript();

}  // namespace vellumark::site
