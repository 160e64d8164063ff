// generate_parse FILE [TABLES [VIEWS]]: writes a new DataStore with one generated parse.
#include <cstdio>
#include <string>

#include "BenchCommon.h"
#include "ParseGenerator.h"

namespace {

// Usage text handed to every shared argument helper, so a help request and each refusal print the
// same lines.
constexpr const char* kUsage =
    "usage: generate_parse FILE [TABLES [VIEWS]]\n"
    "  Writes a new DataStore FILE (which must not exist) holding one project and one generated\n"
    "  parse of TABLES tables (default 2000) and VIEWS views (default 500).\n"
    "  -h, --help  this text\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace vellumark::bench;
    AnswerHelp(argc, argv, kUsage);
    RefuseOptions(argc, argv, 1, 3, kUsage);
    if (argc < 2) RefuseArguments(kUsage, "generate_parse: FILE is missing");
    // TABLES and VIEWS are positional, so VIEWS can only be given after TABLES; each one left out
    // falls back to 2000 or 500.
    const int tables = argc > 2 ? NumberArgument(argv[2], kUsage, "TABLES", 0) : 2000;
    const int views = argc > 3 ? NumberArgument(argv[3], kUsage, "VIEWS", 0) : 500;
    GeneratedParse parse;
    std::string error;
    // On failure GenerateParse's message goes to stderr and the exit status is 1.
    if (!GenerateParse(argv[1], tables, views, parse, error)) {
        std::fprintf(stderr, "generate_parse: %s\n", error.c_str());
        return 1;
    }
    // parseId is cast to long long so that it matches %lld whatever integer type it has.
    std::printf("project %s, parse %lld: %d tables, %d views\n", parse.projectName.c_str(),
                static_cast<long long>(parse.parseId), tables, views);
    return 0;
}
