// Fuzzes the stand-in's statement recogniser and the calls behind it with any batch text: the
// batch is lexed and parsed, and every statement it yields runs against the sample catalogue
// (system procedures, USE, SELECT) the way a session runs it, the answer then written as TDS
// tokens. Nothing may crash or throw anything but the recogniser's own syntax error; every
// statement's text is a piece of the batch; every row has a value for each column; LIKE agrees
// with its definition.

#include <algorithm>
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

// LIKE by its definition: every '%' tried at every place (exponential; short texts only).
char Fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool LikeByDefinition(std::string_view v, std::size_t vi, std::string_view p, std::size_t pi) {
    while (pi < p.size()) {
        if (p[pi] == '%') {
            while (pi < p.size() && p[pi] == '%') ++pi;
            for (std::size_t k = vi; k <= v.size(); ++k)
                if (LikeByDefinition(v, k, p, pi)) return true;
            return false;
        }
        if (vi >= v.size()) return false;
        const char c = Fold(v[vi]);
        if (p[pi] == '[' && p.find(']', pi + 2) != std::string_view::npos) {
            const std::size_t close = p.find(']', pi + 2);
            std::string_view set = p.substr(pi + 1, close - pi - 1);
            const bool negate = !set.empty() && set[0] == '^';
            if (negate) set.remove_prefix(1);
            bool hit = false;
            for (std::size_t k = 0; k < set.size(); ++k) {
                if (k + 2 < set.size() && set[k + 1] == '-') {
                    hit = hit || (c >= Fold(set[k]) && c <= Fold(set[k + 2]));
                    k += 2;
                } else {
                    hit = hit || Fold(set[k]) == c;
                }
            }
            if (hit == negate) return false;
            pi = close + 1;
        } else if (p[pi] == '_' || Fold(p[pi]) == c) {
            ++pi;
        } else {
            return false;
        }
        ++vi;
    }
    while (vi < v.size() && v[vi] == ' ') ++vi;
    return vi == v.size();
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
    if (sql.size() >= 2) {
        const std::size_t half = std::min<std::size_t>(sql.size() / 2, 14);
        const std::string_view value = sql.substr(0, half), pattern = sql.substr(half, 14);
        // The definition here works byte by byte, which is LIKE's meaning for ASCII text only:
        // beyond it '_' and '[...]' take a whole character. Other text must merely not crash.
        const bool ascii = std::all_of(sql.begin(), sql.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (SqlLike(value, pattern) != LikeByDefinition(value, 0, pattern, 0) && ascii)
            Fail("SqlLike differs from the definition of LIKE", sql);
    }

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
