#include "server/OdbcConnectionString.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <filesystem>

#include "core/Text.h"
#include "core/ConnectionStringSyntax.h"

namespace vellumark {

namespace {

constexpr const char* kFreeTdsLibraryPaths[] = {
    "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so",
    "/usr/lib/aarch64-linux-gnu/odbc/libtdsodbc.so",
    "/usr/lib/odbc/libtdsodbc.so",
    "/usr/local/lib/libtdsodbc.so",
};

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool IsPath(std::string_view driver) {
    return !driver.empty() && driver.front() == '/';
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool ReadsYes(std::string_view value) {
    std::string v = Trim(value);
    return EqualsIgnoreCase(v, "yes") || EqualsIgnoreCase(v, "true") || v == "1" ||
           EqualsIgnoreCase(v, "sspi");
}

std::vector<InstalledOdbcDriver> ReadInstalledDrivers() {
    std::vector<InstalledOdbcDriver> drivers;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return drivers;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR name[512];
    SQLCHAR attributes[4096];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDrivers(env, direction, name, sizeof name, &nameLength, attributes,
                                    sizeof attributes, &attributesLength))) {
        direction = SQL_FETCH_NEXT;
        InstalledOdbcDriver d;
        d.name = reinterpret_cast<const char*>(name);
        // The attributes are "key=value" texts, each ended by a NUL, the list by another.
        const char* p = reinterpret_cast<const char*>(attributes);
        const char* end = p + std::min<std::size_t>(sizeof attributes, attributesLength + 1u);
        while (p < end && *p) {
            std::string pair(p);
            if (FindIgnoreCase(pair, "Driver=") == 0) d.library = pair.substr(7);
            p += pair.size() + 1;
        }
        drivers.push_back(std::move(d));
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return drivers;
}

OdbcDriverSetting DetectSetting() {
    OdbcDriverSetting setting;
    const auto& installed = InstalledOdbcDrivers();
    for (const InstalledOdbcDriver& d : installed) setting.installedDrivers.push_back(d.name);

    if (std::string tds = Trim(Env("VELLUMARK_TDS_VERSION")); !tds.empty())
        setting.tdsVersion = tds;
    setting.extraOptions = Trim(Env("VELLUMARK_ODBC_OPTIONS"));

    if (std::string chosen = Trim(Env("VELLUMARK_ODBC_DRIVER")); !chosen.empty()) {
        if (chosen.size() >= 2 && chosen.front() == '{' && chosen.back() == '}')
            chosen = chosen.substr(1, chosen.size() - 2);
        setting.driver = chosen;
        bool freeTds = FindIgnoreCase(chosen, "tds") != std::string::npos;
        for (const InstalledOdbcDriver& d : installed)
            if (EqualsIgnoreCase(d.name, chosen) &&
                FindIgnoreCase(d.library, "libtdsodbc") != std::string::npos)
                freeTds = true;
        setting.freeTds = freeTds;
        return setting;
    }

    setting.freeTds = true;
    for (const InstalledOdbcDriver& d : installed) {
        if (EqualsIgnoreCase(d.name, "FreeTDS")) {
            setting.driver = d.name;
            return setting;
        }
    }
    for (const InstalledOdbcDriver& d : installed) {
        if (FindIgnoreCase(d.library, "libtdsodbc") != std::string::npos) {
            setting.driver = d.name;
            return setting;
        }
    }
    for (const char* path : kFreeTdsLibraryPaths) {
        if (FileExists(path)) {
            setting.driver = path;
            return setting;
        }
    }
    setting.driver = "FreeTDS";  // not installed: opening says so
    return setting;
}

struct ServerAddress {
    std::string host;  // with "\instance" when one is named
    std::string port;
};

ServerAddress SplitServer(std::string_view server, std::string_view portKey) {
    std::string s = Trim(server);
    if (FindIgnoreCase(s, "tcp:") == 0) s = Trim(s.substr(4));
    ServerAddress a;
    if (std::size_t comma = s.rfind(','); comma != std::string::npos) {
        a.port = Trim(s.substr(comma + 1));
        s = Trim(s.substr(0, comma));
    }
    if (a.port.empty()) a.port = Trim(portKey);
    std::string instance;
    if (std::size_t slash = s.find('\\'); slash != std::string::npos) {
        instance = s.substr(slash);
        s = s.substr(0, slash);
    }
    if (s == "." || EqualsIgnoreCase(s, "(local)") || EqualsIgnoreCase(s, "(localhost)"))
        s = "localhost";
    a.host = s + instance;
    return a;
}

bool NamesInstalledDriver(const std::vector<ConnectionStringAttribute>& attributes,
                          const OdbcDriverSetting& setting) {
    bool hasDsn = false;
    FindConnectionStringValue(attributes, {"DSN", "FileDSN"}, &hasDsn);
    if (hasDsn) return true;
    bool hasDriver = false;
    std::string driver = Trim(FindConnectionStringValue(attributes, {"Driver"}, &hasDriver));
    if (!hasDriver || driver.empty()) return false;
    if (IsPath(driver)) return FileExists(driver);
    for (const std::string& name : setting.installedDrivers)
        if (EqualsIgnoreCase(name, driver)) return true;
    return false;
}

// FreeTDS reads a braced value up to the first "};" and takes everything in between as it
// stands ("}}" is not an escape there), so a value is written in braces unchanged and one that
// holds "};" cannot be written at all.
bool AppendFreeTdsValue(std::string& out, const char* key, std::string_view value, const char* what,
                        std::string& problem) {
    if (value.find("};") != std::string_view::npos) {
        if (problem.empty())
            problem = std::string("The FreeTDS ODBC driver cannot take a ") + what +
                      " that contains \"};\".";
        return false;
    }
    out += key;
    out += "={";
    out += value;
    out += "};";
    return true;
}

}  // namespace

const std::vector<InstalledOdbcDriver>& InstalledOdbcDrivers() {
    static const std::vector<InstalledOdbcDriver> drivers = ReadInstalledDrivers();
    return drivers;
}

const OdbcDriverSetting& CurrentOdbcDriverSetting() {
    static const OdbcDriverSetting setting = DetectSetting();
    return setting;
}

OdbcConnectionString ToOdbcConnectionString(std::string_view programString,
                                            const OdbcDriverSetting& setting) {
    OdbcConnectionString result;
    const auto attributes = ParseConnectionString(programString);
    result.password = FindConnectionStringValue(attributes, {"Pwd", "Password"});

    if (NamesInstalledDriver(attributes, setting)) {
        result.text = std::string(programString);
        result.asTyped = true;
        return result;
    }

    const std::string server = FindConnectionStringValue(
        attributes, {"Server", "Data Source", "Address", "Addr", "Network Address"});
    const std::string portKey = FindConnectionStringValue(attributes, {"Port"});
    bool hasDatabase = false;
    const std::string database =
        FindConnectionStringValue(attributes, {"Database", "Initial Catalog"}, &hasDatabase);
    const std::string user = FindConnectionStringValue(attributes, {"Uid", "User Id", "User"});
    const std::string& password = result.password;
    const bool trusted = ReadsYes(FindConnectionStringValue(attributes, {"Trusted_Connection"})) ||
                         ReadsYes(FindConnectionStringValue(attributes, {"Integrated Security"}));
    const ServerAddress address = SplitServer(server, portKey);

    std::string& out = result.text;
    out = "Driver=";
    out += IsPath(setting.driver) ? setting.driver : BraceConnectionValue(setting.driver);
    out += ";";

    if (setting.freeTds) {
        std::string& problem = result.problem;
        AppendFreeTdsValue(out, "Server", address.host, "server name", problem);
        if (!address.port.empty()) AppendFreeTdsValue(out, "Port", address.port, "port", problem);
        if (hasDatabase && !database.empty())
            AppendFreeTdsValue(out, "Database", database, "database name", problem);
        if (trusted) {
            out += "Trusted_Connection=Yes;";
        } else {
            AppendFreeTdsValue(out, "UID", user, "user name", problem);
            AppendFreeTdsValue(out, "PWD", password, "password", problem);
        }
        out += "TDS_Version=" + setting.tdsVersion + ";";
        out += "ClientCharset=UTF-8;";
    } else {
        std::string host = address.host;
        if (!address.port.empty()) host += "," + address.port;
        out += "Server=" + BraceConnectionValue(host) + ";";
        if (hasDatabase && !database.empty())
            out += "Database=" + BraceConnectionValue(database) + ";";
        if (trusted) {
            out += "Trusted_Connection=yes;";
        } else {
            out += "UID=" + BraceConnectionValue(user) + ";";
            out += "PWD=" + BraceConnectionValue(password) + ";";
        }
    }
    if (!setting.extraOptions.empty()) {
        out += setting.extraOptions;
        if (out.back() != ';') out += ';';
    }
    return result;
}

}  // namespace vellumark
