#pragma once
// A SQL Server stand-in started as a child process on a free loopback port, stopped again when
// the object goes (the demo's server).

#include <sys/types.h>

#include <string>
#include <vector>

namespace vellumark {

class StandinProcess {
  public:
    StandinProcess() = default;
    ~StandinProcess();
    StandinProcess(const StandinProcess&) = delete;
    StandinProcess& operator=(const StandinProcess&) = delete;

    // Starts `program --catalog catalog --port 0 [extraArgs]` and waits (up to `timeoutSeconds`)
    // for its "listening on HOST:PORT" line. False with the reason in `error`.
    bool Start(const std::string& program, const std::string& catalog, std::string* error,
               int timeoutSeconds = 30, const std::vector<std::string>& extraArgs = {});
    // Sends SIGTERM and waits for the end.
    void Stop();

    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace vellumark
