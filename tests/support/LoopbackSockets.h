#pragma once
// Loopback sockets for tests, on BSD sockets and Winsock alike. Nothing here leaves 127.0.0.1.
#include <cstdint>

#include "codec/SocketCompat.h"

namespace loopback {

constexpr CodecSocket kInvalid = static_cast<CodecSocket>(-1);

// A connected TCP pair over 127.0.0.1. Returns false when it cannot be made.
bool TcpPair(CodecSocket* client, CodecSocket* server);
// A TCP listener on 127.0.0.1 at a free port; *portHost receives the port. kInvalid on failure.
CodecSocket TcpListener(std::uint16_t* portHost, int backlog = 4);
// Accepts one connection within timeoutMs; kInvalid when none came.
CodecSocket Accept(CodecSocket listener, std::uint32_t timeoutMs);
// A loopback port that nothing listens on (a listener's port after it closed).
std::uint16_t RefusingPort();
// 127.0.0.1 and a host-order port in network order, as the sessions take them.
std::uint32_t LoopbackAddressNet();
std::uint16_t PortNet(std::uint16_t portHost);
// A UDP socket bound to 127.0.0.1 on a free port; *portHost receives the port.
CodecSocket UdpBound(std::uint16_t* portHost);
void Close(CodecSocket s);
// Closes with an RST instead of a FIN.
void ResetClose(CodecSocket s);
void SetSendBuffer(CodecSocket s, int bytes);
void SetReceiveBuffer(CodecSocket s, int bytes);
// Blocking receive of exactly count bytes; false on close or error.
bool RecvAll(CodecSocket s, void* data, std::size_t count);
// One datagram and the port it came from (waits at most timeoutMs); -1 when none came.
long RecvFrom(CodecSocket s, void* data, std::size_t count, std::uint16_t* senderPortHost, std::uint32_t timeoutMs);
// One datagram to 127.0.0.1:portHost; false when it was not sent whole.
bool SendTo(CodecSocket s, const void* data, std::size_t count, std::uint16_t portHost);

}  // namespace loopback
