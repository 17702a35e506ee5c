#include "session/socket_probe.h"

#include <winsock2.h>

namespace vexora::socket_probe {

// libmosquitto hands the SOCKET out as an int.
bool hasError(int socket)
{
    int error = 0;
    int length = sizeof(error);
    return ::getsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length)
        != 0
        || error != 0;
}

bool peerClosed(int socket)
{
    // libmosquitto's sockets are non-blocking, so a peek never waits.
    char byte = 0;
    const int got = ::recv(static_cast<SOCKET>(socket), &byte, 1, MSG_PEEK);
    if (got == 0) {
        return true;
    }
    if (got > 0) {
        return false;
    }
    const int error = ::WSAGetLastError();
    return error != WSAEWOULDBLOCK && error != WSAEINTR && error != WSAEINPROGRESS;
}

} // namespace vexora::socket_probe
