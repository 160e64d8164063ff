// bench_colour [LINES]: MB/s through ColorCodeHTML (and, for comparison, CodeHTML) on one long
// generated stored procedure body, as a procedure page converts it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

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

template <typename Convert>
void Measure(const char* name, const std::string& body, Convert convert) {
    const int rounds = 5;
    std::size_t out = 0;
    auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) out += convert(body).size();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double mb = static_cast<double>(body.size()) * rounds / (1024.0 * 1024.0);
    std::printf("%-13s %8.2f MB in %7.3f s: %7.2f MB/s (output %.1f MB per round)\n", name, mb,
                seconds, mb / seconds, static_cast<double>(out) / rounds / (1024.0 * 1024.0));
}

}  // namespace

int main(int argc, char** argv) {
    const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::string body = ProcedureBody(lines);
    std::printf("procedure body: %d lines, %.2f MB\n", lines + 4,
                static_cast<double>(body.size()) / (1024.0 * 1024.0));
    Measure("ColorCodeHTML", body,
            [](const std::string& s) { return vellumark::ColorCodeHTML(s); });
    Measure("CodeHTML", body, [](const std::string& s) { return vellumark::CodeHTML(s); });
    return 0;
}
