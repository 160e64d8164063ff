#pragma once
// FreeTDS's ODBC driver reads freetds.conf only for a connection string that names a section
// (Servername=...), and only there can it be told a CA file and to check the server's
// certificate. Connections that must check it get a section of their own in a private
// freetds.conf of this process, which FREETDSCONF names from the first such connection on. The
// user's own FREETDSCONF file, if any, is copied to the top of it, so nothing it says is lost.

#include <string>

namespace vellumark {

// FREETDSCONF as it was before this process set it ("" when it was not set).
const std::string& UserFreeTdsConf();

// Makes sure the private file holds section `name` with `body` (lines "\tkey = value\n") and
// that FreeTDS reads the file. False, with the reason in `error`, when it cannot be written.
bool PublishFreeTdsSection(const std::string& name, const std::string& body, std::string* error);

}  // namespace vellumark
