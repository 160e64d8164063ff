#pragma once
// The connection strings the program makes for SQL Server: built from a saved connection's
// server, login and the server version, or the user's own string taken as it stands.
//
// The strings name the Windows drivers of their day (the SQL Server ODBC driver, SQL Native
// Client, the SQLOLEDB provider); they are what the program shows and logs. OdbcConnectionString.h
// turns them into a string for the ODBC driver installed here.

#include <string>

#include "core/AppContext.h"

namespace vellumark {

// How a saved connection asks to be reached, for one database.
struct ServerLoginRequest {
    std::string server;    // t_Connections.DatabaseServer
    std::string database;  // the database's name, "msdb", or "" to test the connection
    std::string userName;
    std::string password;
    bool trusted = false;              // UseTrustedConnection
    bool useConnectionString = false;  // UseConnectionString
    std::string connectionString;      // the user's own string ("" when Null)
};

enum class LoginChoice { CustomString, Trusted, SqlLogin };

// Builds the string from its parts, choosing the driver by ctx.ServerVersionFlags (2005-class
// servers get SQL Native Client). An empty database adds no database piece. A part that holds
// a ";" (or starts with a brace or a quote, or has blanks at either end) is written in braces so
// that it reaches the server whole; every other part is inserted unchanged.
std::string BuildConnectionString(const AppContext& ctx, const std::string& server,
                                  const std::string& database, const std::string& userName,
                                  const std::string& password, bool trusted);

// The user's own string when the connection says so, else a trusted login, else a SQL login.
LoginChoice ChooseLogin(const ServerLoginRequest& request);

// The string to open for the request: the user's string unchanged, or BuildConnectionString
// (without user name and password for a trusted login).
std::string ChooseConnectionString(const AppContext& ctx, const ServerLoginRequest& request);

}  // namespace vellumark
