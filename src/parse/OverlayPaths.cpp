/*
 * Schema and name are joined with a dot before MakeSafeFileName, which then also handles the dot.
 */
#include "parse/OverlayPaths.h"

#include "core/FileNames.h"

namespace vellumark::model {

std::string OverlayFilePath(const std::string& database, const std::string& schema,
                            const std::string& name) {
    return MakeSafeFileName(database) + "/" + MakeSafeFileName(schema + "." + name, ".yml");
}

}  // namespace vellumark::model
