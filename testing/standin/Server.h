#pragma once
// The listener: accepts TCP connections on 127.0.0.1 and serves each on its own thread with a
// Session. Stop() (or a signal handled by main) ends the accept loop and closes every client.

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "Catalogue.h"
#include "Session.h"

namespace vellumark::standin {

class StandinServer {
  public:
    StandinServer(Catalogue catalogue, SessionOptions options);
    ~StandinServer();

    // Binds host:port (port 0 picks a free one); returns the bound port. Throws on failure.
    std::uint16_t Listen(const std::string& host, std::uint16_t port);
    // Accepts until Stop(); then closes every client connection and waits for their threads.
    void Serve();
    // Safe to call from another thread; main's signal handler reaches it through a pipe.
    void Stop();
    int WakeFd() const { return wakePipe_[1]; }

  private:
    struct Client {
        int fd;
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void Reap(bool all);

    Catalogue catalogue_;
    SessionOptions options_;
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::list<std::unique_ptr<Client>> clients_;
    std::uint16_t nextSpid_ = 51;
};

}  // namespace vellumark::standin
