/*
 * Decides which catalogue rows the extraction keeps, and derives lengths, flags and wording from
 * the text the server's system procedures return. The table, view and procedure filters fold case
 * before comparing, so "SYS", "Sys" and "sys" are treated alike. All of them are stateless except
 * FunctionTextDetector. That class carries a short squeezed tail from row to row, so a CREATE
 * FUNCTION split across two source rows is still recognised. TextDefinesFunction runs the same
 * detector over one whole text.
 */
#include "extract/CatalogueRules.h"

#include <array>
#include <cstdlib>

#include "core/Text.h"

namespace vellumark {

namespace {

// 14 characters. Append keeps the last 13 squeezed characters, which is one fewer than the word,
// so a match that spans two rows is never lost.
constexpr std::string_view kCreateFunction = "CREATEFUNCTION";

// Reads the leading number of a text as the server's LENGTH gives it ("100", " 8", "-1").
long long LeadingNumber(std::string_view text) {
    // strtoll needs a NUL-terminated string and a string_view need not end in one, so the text is
    // copied first.
    std::string s(text);
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    // strtoll skips leading blanks, so " 8" gives 8. When no digit is read, end stays at the start
    // and the result is 0, so "", "abc" and "max" all give 0.
    return end == s.c_str() ? 0 : v;
}

}  // namespace

bool IsDocumentedTable(std::string_view tableType, std::string_view name, std::string_view owner) {
    // The type is compared exactly, so "table" or "TABLE " is not kept.
    if (tableType != "TABLE") return false;
    const std::string lower = ToLowerAscii(name);
    if (lower == "sysdiagrams" || lower == "dtproperties") return false;
    const std::string upperOwner = ToUpperAscii(owner);
    return upperOwner != "SYS" && upperOwner != "INFORMATION_SCHEMA";
}

bool IsDocumentedView(std::string_view tableType, std::string_view name, std::string_view owner) {
    if (tableType != "VIEW") return false;
    const std::string lower = ToLowerAscii(name);
    if (lower == "dtproperties" || lower == "sysconstraints" || lower == "syssegments")
        return false;
    const std::string upperOwner = ToUpperAscii(owner);
    // For views the owner test is a prefix test, so "SYSTEM" is excluded too. substr(0, 3) of a
    // shorter owner is the whole owner, so "SY" is kept.
    return upperOwner.substr(0, 3) != "SYS" && upperOwner != "INFORMATION_SCHEMA";
}

std::string CutGroupNumber(std::string_view procedureName) {
    const std::size_t semicolon = procedureName.rfind(';');
    // "proc;" has nothing after the semicolon and stays as it is. "proc;1" goes on to the digit
    // check.
    if (semicolon == std::string_view::npos || semicolon + 1 == procedureName.size())
        return std::string(procedureName);
    for (char c : procedureName.substr(semicolon + 1))
        if (c < '0' || c > '9') return std::string(procedureName);
    return std::string(procedureName.substr(0, semicolon));
}

bool RowIsOfObject(std::string_view rowOwner, std::string_view rowName, std::string_view owner,
                   std::string_view name) {
    // When both are empty, the row is kept whatever owner and name were asked for. Otherwise the
    // comparison is exact and case-sensitive.
    if (rowOwner.empty() && rowName.empty()) return true;
    return rowOwner == owner && rowName == name;
}

bool IsDiagramSupportProcedure(std::string_view procedureName) {
    static constexpr std::array<std::string_view, 8> kNames = {
        "sp_alterdiagram", "sp_creatediagram", "sp_dropdiagram",    "sp_helpdiagramdefinition",
        "sp_helpdiagrams", "sp_renamediagram", "sp_upgraddiagrams", "fn_diagramobjects"};
    // The list is lower-case, so lowering the name gives the any-case match.
    const std::string lower = ToLowerAscii(procedureName);
    for (std::string_view n : kNames)
        if (lower == n) return true;
    return false;
}

bool IsDocumentedProcedure(std::string_view procedureName, std::string_view owner) {
    if (ToUpperAscii(owner) == "SYS") return false;
    // The name is lowered first, so "DT_save" is dropped too.
    if (ToLowerAscii(procedureName).substr(0, 3) == "dt_") return false;
    return !IsDiagramSupportProcedure(procedureName);
}

long long ColumnLength(std::string_view typeName, std::string_view serverLength) {
    const std::string type = ToLowerAscii(typeName);
    if (type != "varchar" && type != "nchar" && type != "char" && type != "nvarchar" &&
        type != "varbinary")
        return 0;
    // "100" gives 100, a non-numeric text gives 0 and "-1" stays -1.
    const long long length = LeadingNumber(serverLength);
    // nvarchar "100" becomes 50 and an odd byte count such as 7 becomes 3. A negative length such
    // as -1 is returned as it is.
    if ((type == "nchar" || type == "nvarchar") && length > 0) return length / 2;
    return length;
}

bool IsIdentityType(std::string_view typeName) {
    // Matches anywhere in the name and in any case, so "int identity" and "IDENTITY(1,1)" are both
    // flagged.
    return ToUpperAscii(typeName).find("IDENTITY") != std::string::npos;
}

std::string ParameterKindText(std::string_view columnType) {
    // The code is matched as exact text, so " 1" or "01" gives "Unknown".
    if (columnType == "1") return "Input";
    if (columnType == "2") return "Output";
    if (columnType == "3") return "Result Column";
    if (columnType == "4") return "Parameter Output";
    if (columnType == "5") return "Return Value";
    return "Unknown";
}

std::string DependencyObjectName(std::string_view serverName) {
    const std::size_t dot = serverName.find('.');
    if (dot == std::string_view::npos) return std::string(serverName);
    // Only the first dot splits, so "dbo.a.b" gives "a.b".
    return std::string(serverName.substr(dot + 1));
}

bool FunctionTextDetector::Append(std::string_view row) {
    // Once found, later rows are ignored and the tail stays empty.
    if (found_) return true;
    // Squeezing and upper-casing work character by character, so the text so far contains
    // the word exactly when the squeezed tail of the earlier rows plus this row does.
    for (char c : row) {
        if (c == ' ' || c == '\t') continue;
        // Only ASCII a–z are upper-cased. Other bytes, including line breaks, pass through
        // unchanged.
        tail_ += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
    if (tail_.find(kCreateFunction) != std::string::npos) {
        found_ = true;
        // A match is final, so the tail is no longer needed.
        tail_.clear();
        return true;
    }
    if (tail_.size() >= kCreateFunction.size())
        tail_.erase(0, tail_.size() - (kCreateFunction.size() - 1));
    return false;
}

bool TextDefinesFunction(std::string_view text) {
    // A fresh detector for each call, so no tail from an earlier text carries over.
    FunctionTextDetector d;
    return d.Append(text);
}

}  // namespace vellumark
