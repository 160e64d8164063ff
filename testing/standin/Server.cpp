/*
 * Accepts TCP connections and runs a Session for each one on its own thread. Listen must come
 * first, because Serve polls listenFd_ together with the read end of a wake pipe that Stop writes
 * one byte into. Each client lives in clients_ under mutex_, with its thread and a done flag that
 * the thread sets on exit. Reap joins and closes finished clients on every pass of the loop; with
 * all set, it shuts down and joins every client.
 */
#include "Server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace vellumark::standin {

StandinServer::StandinServer(Catalogue catalogue, SessionOptions options)
    : catalogue_(std::move(catalogue)), options_(std::move(options)) {
    // Non-blocking, so Stop's one-byte write cannot block however many wake-ups are already
    // queued.
    if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe failed");
}

StandinServer::~StandinServer() {
    Stop();
    Reap(true);
    if (listenFd_ >= 0) ::close(listenFd_);
    ::close(wakePipe_[0]);
    ::close(wakePipe_[1]);
}

std::uint16_t StandinServer::Listen(const std::string& host, std::uint16_t port) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1)
        throw std::runtime_error("not an IPv4 address: " + host);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " +
                                 std::strerror(errno));
    if (::listen(listenFd_, 64) != 0)
        throw std::runtime_error(std::string("listen: ") + std::strerror(errno));
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    // With port 0 the kernel chooses the port; getsockname reads back the one actually bound.
    return ntohs(addr.sin_port);
}

void StandinServer::Stop() {
    stopping_ = true;
    char c = 1;
    [[maybe_unused]] ssize_t n = ::write(wakePipe_[1], &c, 1);
}

void StandinServer::Reap(bool all) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = clients_.begin(); it != clients_.end();) {
        if (all || (*it)->done) {
            if (all) ::shutdown((*it)->fd, SHUT_RDWR);
            if ((*it)->thread.joinable()) (*it)->thread.join();
            ::close((*it)->fd);
            it = clients_.erase(it);
        } else {
            ++it;
        }
    }
}

void StandinServer::Serve() {
    while (!stopping_) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        int r = ::poll(fds, 2, 1000);
        Reap(false);
        if (r < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Any event on the wake pipe ends the loop, so Stop takes effect without waiting for the
        // one-second poll timeout.
        if (fds[1].revents) break;
        if (!(fds[0].revents & POLLIN)) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto client = std::make_unique<Client>();
        client->fd = fd;
        Client* raw = client.get();
        // Spids run from 51 to 32000: once 32000 has been handed out, the next client gets 51
        // again.
        std::uint16_t spid = nextSpid_++;
        if (nextSpid_ > 32000) nextSpid_ = 51;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The client is listed before its thread starts, so Reap can always join it; raw stays
            // valid until Reap erases the entry after the join.
            clients_.push_back(std::move(client));
        }
        raw->thread = std::thread([this, raw, spid] {
            Session session(raw->fd, catalogue_, spid, stopping_, options_);
            session.Run();
            ::shutdown(raw->fd, SHUT_RDWR);
            // The fd is closed only by Reap, after the join, so the session thread never works on
            // a closed descriptor.
            raw->done = true;
        });
    }
    // Also covers leaving the loop through a poll error, so sessions watching stopping_ wind down
    // before Reap joins them.
    stopping_ = true;
    Reap(true);
}

}  // namespace vellumark::standin
