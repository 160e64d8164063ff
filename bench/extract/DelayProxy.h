#pragma once
// A TCP proxy on the loopback interface that holds every piece of data, in each direction, for
// a fixed time before passing it on: a network of that latency between the program and the
// stand-in, without privileges (no tc/netem). Order and content are kept; throughput is not
// limited. At most kMaxQueuedBytes wait in one direction; reading pauses beyond that.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vellumark::bench {

class DelayProxy {
  public:
    static constexpr std::size_t kMaxQueuedBytes = 16u << 20;

    // Forwards 127.0.0.1:Port() to 127.0.0.1:targetPort, `delayMs` each way.
    DelayProxy(int targetPort, double delayMs) : target_(targetPort), delay_(delayMs) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a = Loopback(0);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listener_, 16) != 0)
            return;
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        acceptor_ = std::thread([this] { Accept(); });
    }

    ~DelayProxy() {
        stopping_ = true;
        if (acceptor_.joinable()) acceptor_.join();
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::thread& t : pumps_)
            if (t.joinable()) t.join();
        if (listener_ >= 0) ::close(listener_);
    }

    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

    int Port() const { return port_; }

  private:
    using Clock = std::chrono::steady_clock;

    static sockaddr_in Loopback(int port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        return a;
    }

    void Accept() {
        while (!stopping_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a = Loopback(target_);
            if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                ::close(client);
                ::close(server);
                continue;
            }
            int one = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            // Each direction has its own pump; the last one to finish closes both sockets.
            auto shared = std::make_shared<std::atomic<int>>(2);
            std::lock_guard<std::mutex> lock(mutex_);
            pumps_.emplace_back([this, client, server, shared] { Pump(client, server, shared); });
            pumps_.emplace_back([this, client, server, shared] { Pump(server, client, shared); });
        }
    }

    // Reads from `from`, holds each piece for the delay, writes it to `to`.
    void Pump(int from, int to, std::shared_ptr<std::atomic<int>> users) {
        struct Piece {
            Clock::time_point due;
            std::vector<char> bytes;
        };
        std::deque<Piece> queue;
        std::size_t queued = 0;
        bool open = true;
        const auto delay = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double, std::milli>(delay_));
        std::vector<char> buffer(65536);
        while (!stopping_ && (open || !queue.empty())) {
            // Send what is due.
            const auto now = Clock::now();
            while (!queue.empty() && queue.front().due <= now) {
                const std::vector<char>& b = queue.front().bytes;
                std::size_t off = 0;
                while (off < b.size()) {
                    const ssize_t n = ::send(to, b.data() + off, b.size() - off, MSG_NOSIGNAL);
                    if (n <= 0) {
                        open = false;
                        queue.clear();
                        break;
                    }
                    off += static_cast<std::size_t>(n);
                }
                if (queue.empty()) break;
                queued -= b.size();
                queue.pop_front();
            }
            // Wait for data or until the next piece is due, whichever comes first.
            auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::milliseconds(100));
            if (!queue.empty())
                wait = std::max(std::chrono::nanoseconds(0),
                                std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    queue.front().due - Clock::now()));
            if (!open || queued >= kMaxQueuedBytes) {
                std::this_thread::sleep_for(wait);
                continue;
            }
            pollfd p{from, POLLIN, 0};
            timespec ts{static_cast<time_t>(wait.count() / 1000000000),
                        static_cast<long>(wait.count() % 1000000000)};
            const int r = ::ppoll(&p, 1, &ts, nullptr);
            if (r <= 0) continue;
            const ssize_t n = ::recv(from, buffer.data(), buffer.size(), 0);
            if (n <= 0) {
                open = false;
                continue;
            }
            queue.push_back(
                {Clock::now() + delay, std::vector<char>(buffer.begin(), buffer.begin() + n)});
            queued += static_cast<std::size_t>(n);
        }
        ::shutdown(to, SHUT_WR);
        if (--*users == 0) {
            ::close(from);
            ::close(to);
        }
    }

    int target_;
    double delay_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> pumps_;
};

}  // namespace vellumark::bench
