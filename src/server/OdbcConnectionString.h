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
// Encryption: the connection's setting (ConnectionEncryption.h) becomes the driver's keys:
// FreeTDS's Encryption=off|request|require, Microsoft's Encrypt=no|yes|strict and
// TrustServerCertificate=yes|no. A program string that carries Encrypt or
// TrustServerCertificate itself (a custom string written for Windows) overrides the setting.
// A certificate is checked for "require" and "strict" unless the connection trusts the server
// certificate. FreeTDS has no connection-string key for that: such a connection names a
// freetds.conf section of its own (FreeTdsSections.h) with the CA file and the host-name check.
//
// Settings: the context's OdbcSettings (AppContext.h; the user sets them through the
// environment, VELLUMARK_ODBC_DRIVER, VELLUMARK_TDS_VERSION, VELLUMARK_ODBC_OPTIONS and
// VELLUMARK_TLS_CA_FILE): the driver (its registered name or the path of its library), FreeTDS's
// TDS_Version (default 7.4), more keys appended as written
// ("Encrypt=no;TrustServerCertificate=yes;") and the CA file.

#include <string>
#include <string_view>
#include <vector>

#include "core/ConnectionEncryption.h"
#include "core/OdbcSettings.h"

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
    // The CA certificates a checked FreeTDS connection trusts (FindFreeTdsCaFile); "" takes the
    // system's.
    std::string freeTdsCaFile;
};

// The setting for this machine: the chosen driver (a name in braces loses them), else the
// registered FreeTDS driver, else FreeTDS's library at its Debian path.
OdbcDriverSetting ChooseOdbcDriverSetting(const OdbcSettings& chosen);

struct OdbcConnectionString {
    std::string text;      // what SQLDriverConnect gets
    std::string password;  // the password it carries, so that error texts can mask it
    std::string problem;   // why the string cannot be used ("" when it can)
    bool asTyped = false;  // it named an installed driver or a DSN and is used unchanged
    std::string host;      // where the server is ("" for a DSN or a string used as typed)
    std::string port;      // "" when not given (an instance name, or the default 1433)
    ConnectionEncryption encryption;  // what was asked for, after the string's own keys
    bool certificateChecked = false;  // the driver will check the server's certificate
    // The freetds.conf section the text names (Servername=), to be published before opening.
    std::string freeTdsSectionName;
    std::string freeTdsSectionBody;
};

OdbcConnectionString ToOdbcConnectionString(std::string_view programString,
                                            const OdbcDriverSetting& setting,
                                            const ConnectionEncryption& encryption = {});

// `chosen` when given, else the "ca file" in the [global] sections of the user's FreeTDS
// configuration files, looked for where FreeTDS looks (the user's $FREETDSCONF,
// $FREETDS/etc/freetds.conf, ~/.freetds.conf, /etc/freetds/freetds.conf; the first file that
// sets one wins); "" when none says.
std::string FindFreeTdsCaFile(const std::string& chosen);

}  // namespace vellumark
