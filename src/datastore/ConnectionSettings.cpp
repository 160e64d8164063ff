/*
 * Reads and writes one saved connection's encryption setting in x_ConnectionSettings through a
 * DataStoreClass on the context's DataStore connection string. The read switches enhanced logging
 * off around its query and restores it before looking at the rows. The write uses INSERT OR
 * REPLACE with the mode's name and 1 or 0 for the certificate flag.
 */
#include "datastore/ConnectionSettings.h"

#include "core/Text.h"
#include "datastore/DataStoreClass.h"

namespace vellumark {

namespace {

// The constructor already takes this string; setting it again adds the enhanced-log line. Either
// way the store works on the context's shared session for that path.
DataStoreClass Store(AppContext& ctx) {
    DataStoreClass store(ctx);
    store.SetConnectionString(ctx.DataStoreConnectionString);
    return store;
}

}  // namespace

ConnectionEncryption ReadConnectionEncryption(AppContext& ctx, int connectionId) {
    DataStoreClass store = Store(ctx);
    return ReadConnectionEncryption(ctx, store, connectionId);
}

ConnectionEncryption ReadConnectionEncryption(AppContext& ctx, DataStoreClass& store,
                                              int connectionId) {
    ConnectionEncryption encryption;
    // Saved before the query and restored straight after it, so this one GetRecordSet logs no
    // outcome line.
    const bool enhanced = ctx.EnhancedLogging;
    ctx.EnhancedLogging = false;
    RecordSet row = store.GetRecordSet(Sql("SELECT Encrypt, TrustServerCertificate FROM "
                                           "x_ConnectionSettings WHERE ConnectionID = ") +
                                       Num(connectionId));
    ctx.EnhancedLogging = enhanced;
    // No row or a failed query leaves the ConnectionEncryption defaults.
    if (!row.IsOpen() || row.AtEnd()) return encryption;
    // An Encrypt text that ParseEncryptionMode does not accept keeps the default mode.
    if (auto mode = ParseEncryptionMode(row.Text("Encrypt"))) encryption.mode = *mode;
    // Any non-zero stored value counts as trusting the certificate.
    encryption.trustServerCertificate = row.Int("TrustServerCertificate") != 0;
    return encryption;
}

bool SaveConnectionEncryption(AppContext& ctx, int connectionId,
                              const ConnectionEncryption& encryption) {
    DataStoreClass store = Store(ctx);
    return store.ExecuteSQL(Sql("INSERT OR REPLACE INTO x_ConnectionSettings (ConnectionID, "
                                "Encrypt, TrustServerCertificate) VALUES (") +
                            Num(connectionId) + ", " + Str(EncryptionModeName(encryption.mode)) +
                            ", " + Num(encryption.trustServerCertificate ? 1 : 0) + ")");
}

}  // namespace vellumark
