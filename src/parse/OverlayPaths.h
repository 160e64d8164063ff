#pragma once
// Where an object's descriptions live in an overlay folder (descriptions kept in Git):
// "<database>/<schema>.<name>.yml", each piece made a safe file name. The overlay reader,
// `overlay init`, lint's SARIF locations and the site all name files through here.

#include <string>

namespace vellumark::model {

std::string OverlayFilePath(const std::string& database, const std::string& schema,
                            const std::string& name);

}  // namespace vellumark::model
