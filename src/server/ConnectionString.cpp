/*
 * Gives the connection string for a login request. A user's own string passes through unchanged;
 * otherwise one is built in one of four forms from the server, database and credentials, with the
 * driver chosen by whether the context is of the SQL 2005 class.
 */
#include "server/ConnectionString.h"

#include "core/ConnectionStringSyntax.h"

namespace vellumark {

namespace {
constexpr const char* kOldDriverOptions =
    "Use Procedure for Prepare=1;Auto Translate=True;Packet Size=4096;";
}

std::string BuildConnectionString(const AppContext& ctx, const std::string& server,
                                  const std::string& database, const std::string& userName,
                                  const std::string& password, bool trusted) {
    const bool sql2005 = ctx.IsSql2005Class();
    // Each value goes through QuoteConnectionValue, whichever form is built.
    const std::string s = QuoteConnectionValue(server);
    const std::string db = QuoteConnectionValue(database);
    const std::string user = QuoteConnectionValue(userName);
    const std::string pwd = QuoteConnectionValue(password);
    // An empty database name leaves out the Database or Initial Catalog key instead of writing it
    // empty.
    const bool hasDatabase = !database.empty();

    std::string text;
    // Only the two forms that are not of the SQL 2005 class add kOldDriverOptions; the provider
    // form puts them before the catalog.
    if (trusted && sql2005) {
        text = "Driver={SQL Native Client};Trusted_Connection=yes;";
        text += "Server=" + s + ";";
        if (hasDatabase) text += "Database=" + db + ";";
    } else if (trusted) {
        text = "Driver={SQL Server};Trusted_Connection=yes;";
        text += "Server=" + s + ";";
        if (hasDatabase) text += "Initial Catalog=" + db + ";";
        text += kOldDriverOptions;
    } else if (sql2005) {
        text = "Driver={SQL Native Client};";
        text += "Server=" + s + ";";
        if (hasDatabase) text += "Database=" + db + ";";
        text += "Uid=" + user + ";";
        text += "Pwd=" + pwd + ";";
    } else {
        text = "Provider=SQLOLEDB.1;Persist Security Info=True;";
        text += "Data Source=" + s + ";";
        text += kOldDriverOptions;
        if (hasDatabase) text += "Initial Catalog=" + db + ";";
        text += "User Id=" + user + ";";
        text += "PASSWORD=" + pwd + ";";
    }
    return text;
}

LoginChoice ChooseLogin(const ServerLoginRequest& request) {
    // A user's own string wins even when trusted is set too.
    if (request.useConnectionString) return LoginChoice::CustomString;
    if (request.trusted) return LoginChoice::Trusted;
    return LoginChoice::SqlLogin;
}

std::string ChooseConnectionString(const AppContext& ctx, const ServerLoginRequest& request) {
    switch (ChooseLogin(request)) {
        case LoginChoice::CustomString:
            return request.connectionString;
        case LoginChoice::Trusted:
            // The empty user and password go unused, since the trusted branches write neither.
            return BuildConnectionString(ctx, request.server, request.database, "", "", true);
        case LoginChoice::SqlLogin:
            break;
    }
    return BuildConnectionString(ctx, request.server, request.database, request.userName,
                                 request.password, false);
}

}  // namespace vellumark
