#pragma once
// The modern site's fixed files, kept as files under src/site/assets/ and compiled in: its
// stylesheet (with the changes page's additions when there is one) and its one script (search
// box, search page, copy buttons). They are written into assets/ of every site; nothing is
// fetched from outside.

#include <string_view>

namespace vellumark::site {

std::string_view StyleSheet();
std::string_view SiteScript();
// Added to the stylesheet when the site has a changes page.
std::string_view ChangesStyle();

}  // namespace vellumark::site
