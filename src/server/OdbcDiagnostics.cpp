/*
 * Collects every diagnostic record of one ODBC handle into UTF-8 OdbcDiagnostic entries, widening
 * the message buffer and re-reading a record when its text was cut short.
 */
#include "server/OdbcDiagnostics.h"

#include <sqlext.h>
#include <sqlucode.h>

#include "server/OdbcText.h"

namespace vellumark {

std::vector<OdbcDiagnostic> ReadOdbcDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
    std::vector<OdbcDiagnostic> out;
    if (!handle) return out;
    // Records are numbered from 1, and the loop ends at the first record SQLGetDiagRecW cannot
    // return, which is usually past the last one.
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SqlWideString message(1024, 0);
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(handleType, handle, record, state, &native, message.data(),
                                      static_cast<SQLSMALLINT>(message.size()), &length);
        // A message of 1500 units comes back truncated, so the buffer becomes 1501 units, leaving
        // room for the terminator, and the same record is read again.
        if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
            message.assign(static_cast<std::size_t>(length) + 1, 0);
            rc = SQLGetDiagRecW(handleType, handle, record, state, &native, message.data(),
                                static_cast<SQLSMALLINT>(message.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc)) break;
        if (length < 0) length = 0;
        // A negative length is first clamped to zero, and the length never exceeds the buffer.
        message.resize(std::min<std::size_t>(static_cast<std::size_t>(length), message.size()));
        OdbcDiagnostic d;
        d.sqlState = SqlWideToUtf8(state, 5);
        d.nativeError = native;
        d.message = SqlWideToUtf8(message);
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace vellumark
