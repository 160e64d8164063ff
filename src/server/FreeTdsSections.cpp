/*
 * Keeps one private freetds.conf per process and points FREETDSCONF at it. The file holds the
 * user's own file followed by every section published so far. The sections map and the file's path
 * are shared state guarded by one mutex, and each publish rewrites the whole file from them.
 */
#include "server/FreeTdsSections.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace vellumark {

namespace {

std::mutex g_mutex;
std::string g_path;                             // the private file, once made
std::map<std::string, std::string> g_sections;  // name -> body

void RemoveFile() {
    if (!g_path.empty()) ::unlink(g_path.c_str());
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

const std::string& UserFreeTdsConf() {
    // Read once, on the first call. PublishFreeTdsSection calls this before it changes
    // FREETDSCONF, so the user's value is captured first.
    static const std::string original = [] {
        const char* v = std::getenv("FREETDSCONF");
        return std::string(v ? v : "");
    }();
    return original;
}

bool PublishFreeTdsSection(const std::string& name, const std::string& body, std::string* error) {
    const std::string& user = UserFreeTdsConf();
    std::lock_guard<std::mutex> lock(g_mutex);
    auto known = g_sections.find(name);
    // The same name with the same body, once the file exists, needs no rewrite.
    if (known != g_sections.end() && known->second == body && !g_path.empty()) return true;
    if (g_path.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vellumark-freetds-XXXXXX";
        const int fd = ::mkstemp(pattern.data());  // private: mode 0600, a new name
        if (fd < 0) {
            if (error)
                *error = "Cannot write a FreeTDS configuration file: " +
                         std::string(std::strerror(errno));
            return false;
        }
        ::close(fd);
        g_path = pattern;
        // The private file is made only once, and its removal is registered to run at exit.
        std::atexit(RemoveFile);
    }
    g_sections[name] = body;
    std::string text = user.empty() ? std::string() : ReadWhole(user) + "\n";
    // Sections follow the copy of the user's file in name order, since the map is sorted.
    for (const auto& [section, lines] : g_sections) text += "[" + section + "]\n" + lines;
    // Written beside and renamed over, so that a connection opening meanwhile reads a whole file.
    const std::string next = g_path + ".new";
    {
        // The stream creates the .new file with the umask's mode, so it is narrowed to 0600 before
        // the rename puts it in place.
        std::ofstream out(next, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            if (error) *error = "Cannot write the FreeTDS configuration file " + next;
            return false;
        }
    }
    ::chmod(next.c_str(), 0600);
    if (std::rename(next.c_str(), g_path.c_str()) != 0) {
        if (error) *error = "Cannot write the FreeTDS configuration file " + g_path;
        return false;
    }
    // Set once and never changed afterwards.
    const char* current = std::getenv("FREETDSCONF");
    if (!current || g_path != current) ::setenv("FREETDSCONF", g_path.c_str(), 1);
    return true;
}

}  // namespace vellumark
