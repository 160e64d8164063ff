/*
 * Turns the program's connection string into one for the ODBC driver installed here.
 * ChooseOdbcDriverSetting picks the driver from the list InstalledOdbcDrivers reads once: the
 * configured driver, or a FreeTDS found by name, by library or at a known path.
 * ToOdbcConnectionString parses the program's string and lets its Encrypt and
 * TrustServerCertificate keys override the given encryption. It passes the string through when it
 * already names a DSN or an installed driver. Otherwise it rebuilds the string from server,
 * database and login, using either FreeTDS keys or another driver's keys. A FreeTDS connection
 * that must check the certificate gets a freetds.conf section name and body instead of a server
 * address.
 */
#include "server/OdbcConnectionString.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/ConnectionStringSyntax.h"
#include "core/FileNames.h"
#include "core/Text.h"
#include "server/EncryptionDiagnosis.h"
#include "server/FreeTdsSections.h"

namespace vellumark {

namespace {

// These paths are tried in this order, and only when no installed entry is named FreeTDS or loads
// libtdsodbc.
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

bool ReadsYes(std::string_view value) {
    std::string v = Trim(value);
    // "sspi" counts as yes, so that Integrated Security=SSPI reads as a trusted connection.
    return EqualsIgnoreCase(v, "yes") || EqualsIgnoreCase(v, "true") || v == "1" ||
           EqualsIgnoreCase(v, "sspi");
}

std::vector<InstalledOdbcDriver> ReadInstalledDrivers() {
    std::vector<InstalledOdbcDriver> drivers;
    SQLHENV env = SQL_NULL_HENV;
    // Without an ODBC environment the list is empty, and ChooseOdbcDriverSetting falls back to the
    // fixed paths or to the bare name FreeTDS.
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
        // The bound takes in the NUL after the reported length but is capped at the buffer's size.
        const char* end = p + std::min<std::size_t>(sizeof attributes, attributesLength + 1u);
        while (p < end && *p) {
            std::string pair(p);
            // The key is matched at the start of the pair without regard to case. An entry without
            // it keeps an empty library.
            if (FindIgnoreCase(pair, "Driver=") == 0) d.library = pair.substr(7);
            p += pair.size() + 1;
        }
        drivers.push_back(std::move(d));
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return drivers;
}

}  // namespace

OdbcDriverSetting ChooseOdbcDriverSetting(const OdbcSettings& chosen) {
    OdbcDriverSetting setting;
    const auto& installed = InstalledOdbcDrivers();
    for (const InstalledOdbcDriver& d : installed) setting.installedDrivers.push_back(d.name);

    if (!chosen.TdsVersion.empty()) setting.tdsVersion = chosen.TdsVersion;
    setting.extraOptions = chosen.ExtraOptions;

    if (std::string driver = Trim(chosen.Driver); !driver.empty()) {
        // A configured name in braces, such as "{FreeTDS}", is unbraced so that it compares equal
        // with the installed names.
        if (driver.size() >= 2 && driver.front() == '{' && driver.back() == '}')
            driver = driver.substr(1, driver.size() - 2);
        setting.driver = driver;
        // A configured driver counts as FreeTDS when its name or path holds "tds" anywhere. It
        // also counts when the installed entry of that name loads libtdsodbc.
        bool freeTds = FindIgnoreCase(driver, "tds") != std::string::npos;
        for (const InstalledOdbcDriver& d : installed)
            if (EqualsIgnoreCase(d.name, driver) &&
                FindIgnoreCase(d.library, "libtdsodbc") != std::string::npos)
                freeTds = true;
        setting.freeTds = freeTds;
        return setting;
    }

    // Without a configured driver, FreeTDS is assumed. It is looked for first by entry name, then
    // by library, then at the fixed paths.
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

namespace {

struct ServerAddress {
    std::string host;  // with "\instance" when one is named
    std::string port;
};

ServerAddress SplitServer(std::string_view server, std::string_view portKey) {
    std::string s = Trim(server);
    // Example: "tcp:db1\SQL2,1500" loses its "tcp:" prefix, takes port "1500" after the last comma
    // and keeps host "db1\SQL2". A bare "." or "(local)" becomes "localhost".
    if (FindIgnoreCase(s, "tcp:") == 0) s = Trim(s.substr(4));
    ServerAddress a;
    if (std::size_t comma = s.rfind(','); comma != std::string::npos) {
        a.port = Trim(s.substr(comma + 1));
        s = Trim(s.substr(0, comma));
    }
    // A Port key is used only when the server part gives no port.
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
    // A DSN or FileDSN key with any value is enough, since the DSN supplies the driver.
    FindConnectionStringValue(attributes, {"DSN", "FileDSN"}, &hasDsn);
    if (hasDsn) return true;
    bool hasDriver = false;
    std::string driver = Trim(FindConnectionStringValue(attributes, {"Driver"}, &hasDriver));
    if (!hasDriver || driver.empty()) return false;
    // A driver given as a path must exist as a file, and a name must equal an installed driver's
    // name, ignoring case. Anything else means the string is rebuilt.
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
    // Only the first problem is kept, and the key is left out. For a password "a};b" the string
    // gets no PWD, and `problem` names the password.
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

// The value of `key` in the [global] section of a freetds.conf ("" when not set there). Keys
// compare without regard to case; ';' and '#' start comments.
std::string GlobalValue(const std::string& path, const std::string& key) {
    std::ifstream in(path);
    std::string line, value;
    bool global = false;
    while (std::getline(in, line)) {
        std::string t = Trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t.front() == '[') {
            global = EqualsIgnoreCase(Trim(t.substr(1, t.find(']') - 1)), "global");
            continue;
        }
        std::size_t eq = t.find('=');
        if (!global || eq == std::string::npos) continue;
        // A key repeated in [global] keeps its last value. Other sections are skipped, and an
        // unreadable file yields "".
        if (EqualsIgnoreCase(Trim(t.substr(0, eq)), key)) value = Trim(t.substr(eq + 1));
    }
    return value;
}

std::string HexHash(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a: the same text, the same name
    // The 16 hex digits depend only on the text, so the same section body always gets the same
    // section name.
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

EncryptionMode ModeFromEncryptKey(std::string_view value, EncryptionMode otherwise) {
    std::string v = ToLowerAscii(Trim(value));
    if (v == "strict") return EncryptionMode::Strict;
    // Example: " Mandatory " is trimmed and lowered to "mandatory" and gives Require. "no" gives
    // Request, not Off, and an unknown word keeps `otherwise`.
    if (v == "yes" || v == "true" || v == "mandatory" || v == "1") return EncryptionMode::Require;
    if (v == "no" || v == "false" || v == "optional" || v == "0") return EncryptionMode::Request;
    return otherwise;
}

}  // namespace

std::string FindFreeTdsCaFile(const std::string& chosen) {
    // A chosen CA file wins. Otherwise the [global] "ca file" is looked up in the user's
    // FREETDSCONF, $FREETDS/etc/freetds.conf, ~/.freetds.conf and /etc/freetds/freetds.conf, in
    // that order, and the first non-empty value is used.
    if (!chosen.empty()) return chosen;
    std::vector<std::string> files;
    if (const std::string& conf = UserFreeTdsConf(); !conf.empty()) files.push_back(conf);
    if (std::string base = Env("FREETDS"); !base.empty())
        files.push_back(base + "/etc/freetds.conf");
    if (std::string home = Env("HOME"); !home.empty()) files.push_back(home + "/.freetds.conf");
    files.push_back("/etc/freetds/freetds.conf");
    for (const std::string& f : files)
        if (std::string ca = GlobalValue(f, "ca file"); !ca.empty()) return ca;
    return {};
}

const std::vector<InstalledOdbcDriver>& InstalledOdbcDrivers() {
    // Read once per process, so a driver installed later is not seen.
    static const std::vector<InstalledOdbcDriver> drivers = ReadInstalledDrivers();
    return drivers;
}

namespace {

// What a connection string names of the server and the login, as read from the program's form.
struct LoginParts {
    ServerAddress address;
    std::string database;
    bool hasDatabase = false;
    std::string user;
    bool trusted = false;
};

// The keys of a FreeTDS connection after "Driver=".
void AppendFreeTdsKeys(OdbcConnectionString& result, const OdbcDriverSetting& setting,
                       const LoginParts& login) {
    const ServerAddress& address = login.address;
    const ConnectionEncryption& enc = result.encryption;
    std::string& out = result.text;
    const std::string& database = login.database;
    const bool hasDatabase = login.hasDatabase;
    const bool trusted = login.trusted;
    const std::string& user = login.user;
    const std::string& password = result.password;
    std::string& problem = result.problem;
    // A certificate to check: FreeTDS does that only for a freetds.conf section.
    const bool check =
        (enc.mode == EncryptionMode::Require || enc.mode == EncryptionMode::Strict) &&
        !enc.trustServerCertificate;
    if (check) {
        std::string body;
        const std::size_t slash = address.host.find('\\');
        // The address keeps "\instance" on the host, so the section splits it. For "db1\SQL2" it
        // writes host = db1 and instance = SQL2.
        body += "\thost = " + address.host.substr(0, slash) + "\n";
        if (slash != std::string::npos)
            body += "\tinstance = " + address.host.substr(slash + 1) + "\n";
        if (!address.port.empty()) body += "\tport = " + address.port + "\n";
        body += "\tencryption = require\n";
        body += "\tcheck certificate hostname = yes\n";
        const std::string ca =
            setting.freeTdsCaFile.empty() ? std::string("system") : setting.freeTdsCaFile;
        // These characters would end a value or start a section or a comment in freetds.conf, so
        // the section would not read as meant. Only the first problem is recorded.
        if ((address.host + address.port + ca).find_first_of("[];#\r\n") != std::string::npos &&
            problem.empty())
            problem =
                "The FreeTDS driver cannot check the certificate of a server whose name or "
                "CA file path holds '[', ']', ';', '#' or a line break.";
        body += "\tca file = " + ca + "\n";
        // The name hashes the whole body. Connections with equal settings therefore share one
        // section, and a changed setting gets a new one.
        result.freeTdsSectionName = "vellumark-" + HexHash(body);
        result.freeTdsSectionBody = body;
        // With Servername, FreeTDS reads the section, and host and port come only from there.
        AppendFreeTdsValue(out, "Servername", result.freeTdsSectionName, "server name", problem);
    } else {
        AppendFreeTdsValue(out, "Server", address.host, "server name", problem);
        if (!address.port.empty()) AppendFreeTdsValue(out, "Port", address.port, "port", problem);
    }
    // True exactly when a section was built above.
    result.certificateChecked = check;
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
    switch (enc.mode) {
        case EncryptionMode::Off:
            out += "Encryption=off;";
            break;
        case EncryptionMode::Request:
            out += "Encryption=request;";
            break;
        case EncryptionMode::Require:
        // FreeTDS gets require for Strict as well. The strict request is then refused through
        // `problem`, unless an earlier problem is already recorded.
        case EncryptionMode::Strict:
            out += "Encryption=require;";
            break;
    }
    if (problem.empty() && enc.mode == EncryptionMode::Strict) problem = kStrictNeedsDriver;
}

// The keys of a connection through Microsoft's driver (or another) after "Driver=".
void AppendOtherDriverKeys(OdbcConnectionString& result, const LoginParts& login) {
    const ServerAddress& address = login.address;
    const ConnectionEncryption& enc = result.encryption;
    std::string& out = result.text;
    const std::string& database = login.database;
    const bool hasDatabase = login.hasDatabase;
    const bool trusted = login.trusted;
    const std::string& user = login.user;
    const std::string& password = result.password;
    std::string host = address.host;
    // This driver takes the port after a comma in Server, for example "db1\SQL2,1500".
    if (!address.port.empty()) host += "," + address.port;
    out += "Server=" + BraceConnectionValue(host) + ";";
    if (hasDatabase && !database.empty()) out += "Database=" + BraceConnectionValue(database) + ";";
    if (trusted) {
        out += "Trusted_Connection=yes;";
    } else {
        out += "UID=" + BraceConnectionValue(user) + ";";
        out += "PWD=" + BraceConnectionValue(password) + ";";
    }
    // Microsoft's driver always encrypts at least the login; "no" lets the server decide.
    switch (enc.mode) {
        case EncryptionMode::Off:
        case EncryptionMode::Request:
            out += "Encrypt=no;";
            break;
        case EncryptionMode::Require:
            out += "Encrypt=yes;";
            break;
        case EncryptionMode::Strict:
            out += "Encrypt=strict;";
            break;
    }
    out +=
        enc.trustServerCertificate ? "TrustServerCertificate=yes;" : "TrustServerCertificate=no;";
    // Only Require and Strict without trusting the certificate count as checked, the same rule as
    // the FreeTDS branch.
    result.certificateChecked = enc.mode != EncryptionMode::Off &&
                                enc.mode != EncryptionMode::Request && !enc.trustServerCertificate;
}

}  // namespace

OdbcConnectionString ToOdbcConnectionString(std::string_view programString,
                                            const OdbcDriverSetting& setting,
                                            const ConnectionEncryption& encryption) {
    OdbcConnectionString result;
    const auto attributes = ParseConnectionString(programString);
    // The password is taken even when the string is passed through unchanged.
    result.password = FindConnectionStringValue(attributes, {"Pwd", "Password"});
    ConnectionEncryption& enc = result.encryption;
    enc = encryption;
    bool hasKey = false;
    const std::string encrypt = FindConnectionStringValue(attributes, {"Encrypt"}, &hasKey);
    // Keys in the string override the connection's encryption setting. A TrustServerCertificate
    // key that does not read as yes turns trust off.
    if (hasKey) enc.mode = ModeFromEncryptKey(encrypt, enc.mode);
    const std::string trust =
        FindConnectionStringValue(attributes, {"TrustServerCertificate"}, &hasKey);
    if (hasKey) enc.trustServerCertificate = ReadsYes(trust);

    if (NamesInstalledDriver(attributes, setting)) {
        result.text = std::string(programString);
        // A passed-through string leaves host and port empty and builds no section.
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
    const bool trusted = ReadsYes(FindConnectionStringValue(attributes, {"Trusted_Connection"})) ||
                         ReadsYes(FindConnectionStringValue(attributes, {"Integrated Security"}));
    const ServerAddress address = SplitServer(server, portKey);
    // The host is kept without its instance: for "db1\SQL2" it is "db1".
    result.host = address.host.substr(0, address.host.find('\\'));
    result.port = address.port;

    std::string& out = result.text;
    out = "Driver=";
    out += IsPath(setting.driver) ? setting.driver : BraceConnectionValue(setting.driver);
    out += ";";

    const LoginParts login{address, database, hasDatabase, user, trusted};
    if (setting.freeTds)
        AppendFreeTdsKeys(result, setting, login);
    else
        AppendOtherDriverKeys(result, login);
    if (!setting.extraOptions.empty()) {
        out += setting.extraOptions;
        // Extra options come last, and the text is made to end with ';'.
        if (out.back() != ';') out += ';';
    }
    return result;
}

}  // namespace vellumark
