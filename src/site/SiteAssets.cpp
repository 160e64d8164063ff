#include "site/SiteAssets.h"

namespace vellumark::site {

// The bytes of a file under assets/ (EmbeddedAssets.cpp, made at build time).
std::string_view EmbeddedAsset(std::string_view name);

std::string_view StyleSheet() {
    return EmbeddedAsset("site.css");
}

std::string_view SiteScript() {
    return EmbeddedAsset("site.js");
}

std::string_view ChangesStyle() {
    return EmbeddedAsset("changes.css");
}

}  // namespace vellumark::site
