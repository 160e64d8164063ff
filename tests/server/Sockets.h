#pragma once
// Sockets for the server tests: a port nothing listens on, and a listener that never answers.

namespace vellumark::testing {

// A TCP port on 127.0.0.1 that nothing listens on (it was bound a moment ago and let go).
int ClosedPort();

// A socket on 127.0.0.1 that accepts connections into its backlog and never answers.
class SilentListener {
  public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int Port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace vellumark::testing
