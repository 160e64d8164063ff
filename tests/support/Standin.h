#pragma once
// vellumark-standin, the SQL Server stand-in, as a child of the test process serving one
// catalogue file: on a free port (or a given one, to stand in for a server that was there
// before), stopped when the object goes and also when the test process ends however it ends.

#include <string>
#include <vector>

namespace vellumark::testing {

class Standin {
  public:
    // With `verboseLog` the stand-in's --verbose lines (logins, batches, faults that apply) go
    // to that file. `extraArgs` follow the stand-in's own (--encryption on, ...).
    explicit Standin(const std::string& catalogPath, const std::string& verboseLog = "",
                     int port = 0, const std::vector<std::string>& extraArgs = {});
    ~Standin();
    Standin(const Standin&) = delete;
    Standin& operator=(const Standin&) = delete;

    // "" when the stand-in is listening, else why not.
    const std::string& Problem() const { return problem_; }
    int Port() const { return port_; }
    int Pid() const { return pid_; }
    // "127.0.0.1,<port>": a server text the connection strings understand.
    std::string Server(const std::string& host = "127.0.0.1") const;
    // Asks it to end (SIGTERM) and waits: its exit status, -1 when a signal ended it or it
    // had to be killed.
    int Stop();

  private:
    int pid_ = 0;
    int port_ = 0;
    std::string problem_;
};

std::string StandinPath();
// The sample catalogue of the stand-in (testing/standin/catalogs/sample.json).
std::string SampleCatalogue();

}  // namespace vellumark::testing
