#include "server/ConnectionFailure.h"

namespace vellumark {

ConnectionFailure ClassifyConnectionMessage(const std::string& sqlState, long nativeError) {
    switch (nativeError) {
        case 4060:  // Cannot open database "x" requested by the login.
        case 4064:  // Cannot open user default database.
            return ConnectionFailure::DatabaseUnavailable;
        case 18452:  // the login is from an untrusted domain
        case 18456:  // Login failed for user 'x'.
            return ConnectionFailure::LoginRefused;
        default:
            break;
    }
    if (sqlState == "28000") return ConnectionFailure::LoginRefused;
    if (sqlState.rfind("08", 0) == 0 || sqlState.rfind("HYT", 0) == 0)
        return ConnectionFailure::Unreachable;
    // Informational messages (class 01) and success explain nothing.
    if (sqlState.rfind("01", 0) == 0 || sqlState.rfind("00", 0) == 0)
        return ConnectionFailure::None;
    return ConnectionFailure::Other;
}

ConnectionFailure MoreTelling(ConnectionFailure a, ConnectionFailure b) {
    return static_cast<int>(a) >= static_cast<int>(b) ? a : b;
}

}  // namespace vellumark
