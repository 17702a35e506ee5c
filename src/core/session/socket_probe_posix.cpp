/*
 * Probes a socket without blocking: hasError reads the pending SO_ERROR, and peerClosed peeks one
 * byte to detect an orderly close.
 */
#include "session/socket_probe.h"

#include <sys/socket.h>

#include <cerrno>

namespace vexora::socket_probe {

bool hasError(int socket)
{
    int error = 0;
    socklen_t length = sizeof(error);
    return ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0;
}

bool peerClosed(int socket)
{
    char byte = 0;
    const ssize_t got = ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    // A would-block or interrupted peek means the socket is open but quiet.
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

} // namespace vexora::socket_probe
