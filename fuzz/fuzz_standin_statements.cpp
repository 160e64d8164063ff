// Fuzzes the stand-in's statement recogniser and the calls behind it with any batch text: the
// batch is lexed and parsed, and every statement it yields runs against the sample catalogue
// (system procedures, USE, SELECT) the way a session runs it, the answer then written as TDS
// tokens. Nothing may crash or throw anything but the recogniser's own syntax error; every
// statement's text is a piece of the batch; every row has a value for each column.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "Bytes.h"
#include "Catalogue.h"
#include "CatalogueCalls.h"
#include "QueryEngine.h"
#include "SqlLexer.h"
#include "Statement.h"
#include "TdsWriter.h"

using namespace vellumark::standin;

namespace {

[[noreturn]] void Fail(const char* what, std::string_view sql) {
    std::fprintf(stderr, "INVARIANT BROKEN: %s\n--- batch\n%.*s\n", what,
                 static_cast<int>(sql.size()), sql.data());
    std::abort();
}

const Catalogue& Sample() {
    static const Catalogue c = LoadCatalogueFile(std::string(VELLUMARK_SOURCE_DIR) +
                                                 "/testing/standin/catalogs/sample.json");
    return c;
}

void CheckOutput(const CallOutput& out, std::string_view sql, int tds) {
    TokenWriter w(tds, "HARBOUR1");
    for (const OutputItem& item : out.items) {
        if (const auto* m = std::get_if<Message>(&item)) {
            w.MessageToken(*m);
            continue;
        }
        const ResultSet& rs = std::get<ResultSet>(item);
        w.ColMetadata(rs.columns);
        for (const auto& row : rs.rows) {
            if (row.size() != rs.columns.size()) Fail("a row without a value for each column", sql);
            w.Row(rs.columns, row);
        }
    }
}

void Run(const Server& server, const Login& login, const Database*& db, const Statement& st,
         std::string_view sql, int tds) {
    if (const auto* e = std::get_if<ExecStatement>(&st)) {
        if (e->nameParts.empty()) Fail("EXEC without a name", sql);
        const Database* target = db;
        if (e->nameParts.size() >= 3 && !e->nameParts[e->nameParts.size() - 3].empty())
            target = server.FindDatabase(e->nameParts[e->nameParts.size() - 3]);
        if (!target) return;
        const std::string name = Lower(e->nameParts.back());
        CallContext ctx{server, *target, login};
        if (IsSystemProcedure(name)) {
            CheckOutput(RunSystemProcedure(ctx, name, e->args), sql, tds);
        } else {
            ResolveObject(ctx, {e->nameParts.back()});
        }
    } else if (const auto* u = std::get_if<UseStatement>(&st)) {
        if (const Database* d = server.FindDatabase(u->database)) db = d;
    } else if (const auto* s = std::get_if<SelectStatement>(&st)) {
        CheckOutput(RunSelect(QueryContext{server, *db, login, 51}, *s), sql, tds);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const Catalogue& catalogue = Sample();
    const Server& server = catalogue.servers.front();
    const Login& login = server.logins.front();
    const int tds = data[0] & 1 ? 0x71 : 0x74;
    const std::string_view sql(reinterpret_cast<const char*>(data + 1), size - 1);

    try {
        const auto tokens = Lex(sql);
        std::size_t last = 0;
        for (const Token& t : tokens) {
            if (t.pos < last || t.pos > sql.size()) Fail("token positions out of order", sql);
            last = t.pos;
        }
        if (tokens.empty() || tokens.back().kind != TokKind::End) Fail("no end token", sql);
    } catch (const SqlSyntaxError&) {
    }
    SplitObjectName(sql);

    const ParsedBatch batch = ParseBatch(sql);
    if (batch.error && !batch.statements.empty()) Fail("statements beside a syntax error", sql);
    const Database* db = server.FindDatabase(login.defaultDatabase);
    if (!db) db = &server.databases.front();
    for (const ParsedStatement& st : batch.statements) {
        if (sql.find(st.text) == std::string_view::npos)
            Fail("statement text not in the batch", sql);
        Run(server, login, db, st.statement, sql, tds);
    }
    return 0;
}
