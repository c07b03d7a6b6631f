#pragma once

// Peers on loopback that hold a caller up.
//
// SilentPeer takes a connection and never reads a byte, as a printer out of paper or a hung
// service does: the kernel completes the handshake for a listener that never accepts, and a
// small receive buffer soon closes the window, so a sender's write stops part-way.
//
// UnansweringPeer never answers a connection attempt, as a switched-off host does: its listener
// takes one connection (its own) into a queue of one and never accepts, so the kernel drops
// every later attempt without a reply and the caller's connect runs into its time limit.

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quellora::test {

// A listener on 127.0.0.1 that never accepts, with the queue length it is given.
class IdleListener {
public:
    explicit IdleListener(int backlog, int receiveBuffer = 0) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0)
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        m_address.sin_family = AF_INET;
        m_address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof m_address;
        m_ok = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&m_address), length) == 0 &&
               ::listen(m_fd, backlog) == 0 &&
               ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&m_address), &length) == 0;
    }
    ~IdleListener() {
        if (m_fd >= 0) ::close(m_fd);
    }
    IdleListener(const IdleListener &) = delete;
    IdleListener &operator=(const IdleListener &) = delete;

    bool ok() const { return m_ok; }
    quint16 port() const { return ntohs(m_address.sin_port); }

protected:
    sockaddr_in m_address{};
    bool m_ok = false;

private:
    int m_fd = -1;
};

class SilentPeer : public IdleListener {
public:
    SilentPeer() : IdleListener(4, 4096) {}
};

class UnansweringPeer : public IdleListener {
public:
    UnansweringPeer() : IdleListener(0) {
        m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_ok = m_ok && m_filler >= 0 &&
               ::connect(m_filler, reinterpret_cast<const sockaddr *>(&m_address), sizeof m_address) == 0;
    }
    ~UnansweringPeer() {
        if (m_filler >= 0) ::close(m_filler);
    }

private:
    int m_filler = -1;
};

} // namespace quellora::test
