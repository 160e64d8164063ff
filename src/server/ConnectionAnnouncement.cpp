/*
 * Builds the two announcements made before a connection opens: a short Activity text and a tab-led
 * job log line. Both are worded by the same ChooseLogin decision that picks the connection string.
 */
#include "server/ConnectionAnnouncement.h"

#include "core/LogFile.h"
#include "core/PasswordMask.h"
#include "core/Progress.h"
#include "core/Text.h"

namespace vellumark {

std::string ConnectionActivityText(const ServerLoginRequest& request, ConnectionPurpose purpose) {
    const std::string& db = request.database;
    // Only a user's own string is worded by purpose; the SQL login case breaks out to the shared
    // return below.
    switch (ChooseLogin(request)) {
        case LoginChoice::CustomString:
            return purpose == ConnectionPurpose::ServerContent
                       ? "Using user-specified connection string to connect to database " + db
                       : "Using user-specified connection string to connect to " + db;
        case LoginChoice::Trusted:
            return "Using trusted database connection to connect to " + db;
        case LoginChoice::SqlLogin:
            break;
    }
    // The user name is shown, the password never.
    return "Using SQL login '" + request.userName + "' to connect to database " + db;
}

std::string ConnectionLogLine(const ServerLoginRequest& request) {
    const std::string& db = request.database;
    std::string text;
    switch (ChooseLogin(request)) {
        case LoginChoice::CustomString:
            // The log line, unlike the Activity text, shows the user's own string, but only after
            // MaskPasswords.
            text = "Using user-specified connection string [" +
                   MaskPasswords(request.connectionString) + "] to connect to database '" + db +
                   "'";
            break;
        case LoginChoice::Trusted:
            text = "Using trusted database connection to connect to database '" + db + "'";
            break;
        case LoginChoice::SqlLogin:
            text = "Using SQL login '" + request.userName + "' to connect to database '" + db + "'";
            break;
    }
    return "\t" + text + kCrLf;
}

void AnnounceConnection(AppContext& ctx, const ServerLoginRequest& request,
                        ConnectionPurpose purpose) {
    // Status first, then the log line; both come from the same request, so they name the same
    // login.
    UpdateStatus(ctx, ConnectionActivityText(request, purpose));
    Log(ctx, ConnectionLogLine(request));
}

}  // namespace vellumark
