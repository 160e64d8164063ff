// generate_parse FILE [TABLES [VIEWS]]: writes a new DataStore with one generated parse.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ParseGenerator.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: generate_parse FILE [TABLES [VIEWS]]\n");
        return 2;
    }
    const int tables = argc > 2 ? std::atoi(argv[2]) : 2000;
    const int views = argc > 3 ? std::atoi(argv[3]) : 500;
    vellumark::bench::GeneratedParse parse;
    std::string error;
    if (!vellumark::bench::GenerateParse(argv[1], tables, views, parse, error)) {
        std::fprintf(stderr, "generate_parse: %s\n", error.c_str());
        return 1;
    }
    std::printf("project %s, parse %lld: %d tables, %d views\n", parse.projectName.c_str(),
                static_cast<long long>(parse.parseId), tables, views);
    return 0;
}
