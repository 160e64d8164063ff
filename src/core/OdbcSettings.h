#pragma once
// How connections reach SQL Server through ODBC: the context's Odbc (AppContext.h), which the
// user sets through the environment. Every connection the program opens goes by it.

#include <string>

namespace vellumark {

// Empty: the default.
struct OdbcSettings {
    std::string Driver;        // a registered driver name or a library path; "": FreeTDS
    std::string TdsVersion;    // FreeTDS's TDS_Version; "": 7.4
    std::string ExtraOptions;  // keys appended to every connection string as written
    // The CA certificates a checked FreeTDS connection trusts; "": the "ca file" FreeTDS's
    // configuration names, else the system's.
    std::string CaFile;
};

}  // namespace vellumark
