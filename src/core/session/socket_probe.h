#pragma once

namespace vexora {

// Questions about a connecting socket that libmosquitto does not answer, asked of the system's
// socket API (one implementation file per system). `socket` is the descriptor or handle that
// mosquitto_socket() returns.
namespace socket_probe {

// The socket has a pending error (a refused or reset connection).
[[nodiscard]] bool hasError(int socket);
// The peer closed the connection or it failed: a non-blocking peek reads end-of-stream or an
// error other than "nothing yet".
[[nodiscard]] bool peerClosed(int socket);

} // namespace socket_probe

} // namespace vexora
