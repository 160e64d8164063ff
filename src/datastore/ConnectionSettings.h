#pragma once
// The encryption setting of a saved connection (x_ConnectionSettings). Statements go through a
// DataStoreClass of the context, so failures are logged and reported like any other.

#include "core/AppContext.h"
#include "core/ConnectionEncryption.h"

namespace vellumark {

// The connection's setting; the defaults (request, certificate checked) when it has no row or
// the row cannot be read. The read stays out of the enhanced log: it is not one of the
// statements a job log shows. `store` (when given) is the caller's DataStore access object.
class DataStoreClass;
ConnectionEncryption ReadConnectionEncryption(AppContext& ctx, int connectionId);
ConnectionEncryption ReadConnectionEncryption(AppContext& ctx, DataStoreClass& store,
                                              int connectionId);
bool SaveConnectionEncryption(AppContext& ctx, int connectionId,
                              const ConnectionEncryption& encryption);

}  // namespace vellumark
