#pragma once
// Turning the program's connection strings, which name Windows drivers and providers
// ("Driver={SQL Server}", "Driver={SQL Native Client}", "Provider=SQLOLEDB.1", ...), into a
// string for the ODBC driver installed on this machine: FreeTDS unless a setting names another
// (Microsoft's "ODBC Driver 18 for SQL Server", say).
//
// Read from the program's string: Server, Data Source, Address, Addr or Network Address
// (host, host\instance, host,port, "tcp:" and "(local)" understood); Database or Initial Catalog;
// Uid, User Id or User; Pwd or Password; Trusted_Connection or Integrated Security. Every other
// key (Packet Size, Auto Translate, Persist Security Info, ...) belongs to the Windows
// components and is dropped. A string that names an installed ODBC driver or a DSN is used as
// it was typed.
//
// Settings (environment):
//   VELLUMARK_ODBC_DRIVER   the driver: its registered name or the path of its library
//   VELLUMARK_TDS_VERSION   FreeTDS's TDS_Version (default 7.4)
//   VELLUMARK_ODBC_OPTIONS  more keys appended as written
//   ("Encrypt=no;TrustServerCertificate=yes;")

#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

struct InstalledOdbcDriver {
    std::string name;     // as registered with the driver manager ("FreeTDS")
    std::string library;  // its Driver= attribute ("libtdsodbc.so"), "" when not given
};

// The drivers registered with the driver manager (odbcinst.ini), read once and kept.
const std::vector<InstalledOdbcDriver>& InstalledOdbcDrivers();

struct OdbcDriverSetting {
    std::string driver = "FreeTDS";  // registered name, or the path of the driver's library
    bool freeTds = true;             // takes FreeTDS's keys (Port, TDS_Version, ClientCharset)
    std::string tdsVersion = "7.4";
    std::string extraOptions;                   // appended to every mapped string as written
    std::vector<std::string> installedDrivers;  // registered names: strings naming one are kept
};

// The setting for this machine: the environment, else the registered FreeTDS driver, else
// FreeTDS's library at its Debian path. Worked out once and kept.
const OdbcDriverSetting& CurrentOdbcDriverSetting();

struct OdbcConnectionString {
    std::string text;      // what SQLDriverConnect gets
    std::string password;  // the password it carries, so that error texts can mask it
    std::string problem;   // why the string cannot be used ("" when it can)
    bool asTyped = false;  // it named an installed driver or a DSN and is used unchanged
};

OdbcConnectionString ToOdbcConnectionString(std::string_view programString,
                                            const OdbcDriverSetting& setting);

}  // namespace vellumark
