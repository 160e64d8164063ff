#pragma once
// What every bench program shares. Its command line: -h or --help prints the usage and ends the
// program; an option it does not know, a number that is not one or an argument too many prints
// the usage on standard error and ends it with status 2, before anything is created or run. Its
// clocks: wall seconds and the CPU seconds (user + system) of this process and, apart, of the
// child processes it has waited for.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace vellumark::bench {

[[noreturn]] inline void RefuseArguments(const char* usage, const std::string& why) {
    std::fprintf(stderr, "%s\n%s", why.c_str(), usage);
    std::exit(2);
}

// Ends the program with the usage on standard output when any argument asks for help.
inline void AnswerHelp(int argc, char** argv, const char* usage) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            std::exit(0);
        }
}

// A whole number from `text`, at least `least`; anything else refuses the command line.
inline int NumberArgument(const char* text, const char* usage, const char* what, int least = 1) {
    const std::string_view t = text;
    int value = 0;
    bool ok = !t.empty() && t.size() <= 9;
    for (char c : t) ok = ok && c >= '0' && c <= '9';
    if (ok) value = std::atoi(text);
    if (!ok || value < least)
        RefuseArguments(usage, std::string(what) + " must be a whole number of at least " +
                                   std::to_string(least) + ", not \"" + std::string(t) + "\"");
    return value;
}

// Refuses any argument from `from` on that looks like an option (so that a misspelt option is
// never taken for a file or folder name), and more than `most` arguments in all.
inline void RefuseOptions(int argc, char** argv, int from, int most, const char* usage) {
    for (int i = from; i < argc; ++i)
        if (argv[i][0] == '-' && argv[i][1] != '\0')
            RefuseArguments(usage, std::string("unknown option \"") + argv[i] + "\"");
    if (argc - from > most)
        RefuseArguments(usage, std::string("unexpected argument \"") + argv[from + most] + "\"");
}

inline double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// CPU seconds (user + system) of this process (RUSAGE_SELF) or of its finished children
// (RUSAGE_CHILDREN).
inline double CpuSeconds(int who = RUSAGE_SELF) {
    rusage u{};
    ::getrusage(who, &u);
    return Seconds(u.ru_utime) + Seconds(u.ru_stime);
}

// CPU seconds (user + system) another running process has used so far, from /proc (0 when it
// cannot be read): a server the bench started and talks to, whose time getrusage only gives
// once it has ended.
inline double ProcessCpuSeconds(int pid) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return 0;
    char text[1024] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    // Fields after the command name (in parentheses, which may hold blanks): utime is the 14th
    // field of the line, stime the 15th.
    const char* p = std::strrchr(text, ')');
    if (!p) return 0;
    unsigned long long utime = 0, stime = 0;
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime,
                    &stime) != 2)
        return 0;
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Wall and CPU seconds from its making (or Restart) on.
class Stopwatch {
  public:
    Stopwatch() { Restart(); }
    void Restart() {
        start_ = std::chrono::steady_clock::now();
        cpu_ = CpuSeconds(RUSAGE_SELF);
        children_ = CpuSeconds(RUSAGE_CHILDREN);
    }
    double Wall() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    double Cpu() const { return CpuSeconds(RUSAGE_SELF) - cpu_; }
    double ChildrenCpu() const { return CpuSeconds(RUSAGE_CHILDREN) - children_; }

  private:
    std::chrono::steady_clock::time_point start_;
    double cpu_ = 0, children_ = 0;
};

}  // namespace vellumark::bench
