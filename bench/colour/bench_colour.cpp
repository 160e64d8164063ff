// bench_colour [LINES]: MB/s through ColorCodeHTML (and, for comparison, CodeHTML) on one long
// generated stored procedure body, as a procedure page converts it. Wall and CPU seconds of each,
// and each one's ratio to its floor: copying the body's bytes once (reading every character and
// appending it to an output text), which no conversion can beat.
#include <cstdio>
#include <string>

#include "BenchCommon.h"
#include "colour/ColourCoding.h"

namespace {

std::string ProcedureBody(int lines) {
    static const char* const kLines[] = {
        "\tSELECT o.OrderID, o.CustomerID, SUM(l.Quantity * l.Price) AS Total -- line total",
        "\tFROM dbo.Orders o INNER JOIN dbo.OrderLines l ON l.OrderID = o.OrderID",
        "\tWHERE o.OrderDate BETWEEN @From AND @To AND o.Status <> 'X'",
        "\tGROUP BY o.OrderID, o.CustomerID",
        "\tIF @@ROWCOUNT = 0 BEGIN RAISERROR('nothing found', 16, 1) RETURN END",
        "\tUPDATE dbo.Totals SET Amount = Amount + @Delta WHERE TotalID = @ID",
        "/* a block comment that the line-by-line passes do not colour as a whole */",
        "\tDECLARE @Counter int, @Name varchar(50)  -- two variables",
    };
    std::string body =
        "CREATE PROCEDURE dbo.usp_Generated @From datetime, @To datetime\r\nAS\r\n"
        "BEGIN\r\n";
    for (int i = 0; i < lines; ++i) {
        body += kLines[i % 8];
        body += "\r\n";
    }
    body += "END\r\n";
    return body;
}

constexpr const char* kUsage =
    "usage: bench_colour [LINES]\n"
    "  Converts a generated procedure body of LINES lines (default 100000) five times with\n"
    "  ColorCodeHTML and with CodeHTML: MB/s, wall and CPU seconds, ratio to a plain copy.\n"
    "  -h, --help  this text\n";

struct Timing {
    double wall = 0, cpu = 0;
};

template <typename Convert>
Timing Measure(const char* name, const std::string& body, Convert convert, const Timing* floor) {
    const int rounds = 5;
    std::size_t out = 0;
    vellumark::bench::Stopwatch watch;
    for (int r = 0; r < rounds; ++r) out += convert(body).size();
    const Timing t{watch.Wall(), watch.Cpu()};
    double mb = static_cast<double>(body.size()) * rounds / (1024.0 * 1024.0);
    std::printf("%-13s %8.2f MB in %7.3f s (CPU %7.3f s): %7.2f MB/s (output %.1f MB per round)",
                name, mb, t.wall, t.cpu, mb / t.wall,
                static_cast<double>(out) / rounds / (1024.0 * 1024.0));
    if (floor)
        std::printf("; %.1fx the copy (CPU %.1fx)", t.wall / floor->wall, t.cpu / floor->cpu);
    std::printf("\n");
    return t;
}

// The floor: every character read and appended to a fresh output text.
std::string Copy(const std::string& body) {
    std::string out;
    out.reserve(body.size());
    for (char c : body) out.push_back(c);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vellumark::bench;
    AnswerHelp(argc, argv, kUsage);
    RefuseOptions(argc, argv, 1, 1, kUsage);
    const int lines = argc > 1 ? NumberArgument(argv[1], kUsage, "LINES") : 100000;
    const std::string body = ProcedureBody(lines);
    std::printf("procedure body: %d lines, %.2f MB\n", lines + 4,
                static_cast<double>(body.size()) / (1024.0 * 1024.0));
    const Timing floor = Measure("copy (floor)", body, Copy, nullptr);
    Measure(
        "ColorCodeHTML", body, [](const std::string& s) { return vellumark::ColorCodeHTML(s); },
        &floor);
    Measure(
        "CodeHTML", body, [](const std::string& s) { return vellumark::CodeHTML(s); }, &floor);
    return 0;
}
