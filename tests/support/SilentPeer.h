#pragma once

// A peer on loopback that takes a connection and never reads a byte, as a printer out of paper
// or a hung service does: the kernel completes the handshake for a listener that never accepts,
// and a small receive buffer soon closes the window, so a sender's write stops part-way.

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quellora::test {

class SilentPeer {
public:
    SilentPeer() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int small = 4096;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        m_ok = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), length) == 0 &&
               ::listen(m_fd, 4) == 0 &&
               ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0;
        m_port = ntohs(address.sin_port);
    }
    ~SilentPeer() {
        if (m_fd >= 0) ::close(m_fd);
    }
    SilentPeer(const SilentPeer &) = delete;
    SilentPeer &operator=(const SilentPeer &) = delete;

    bool ok() const { return m_ok; }
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    bool m_ok = false;
    quint16 m_port = 0;
};

} // namespace quellora::test
