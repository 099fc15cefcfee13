#pragma once
// The few socket calls the codec needs, over BSD sockets natively and Winsock under mingw.
// Callers on Windows start Winsock (WSAStartup) themselves.
#include <cstddef>
#include <cstdint>

#ifdef _WIN32
using CodecSocket = std::uintptr_t;  // SOCKET
#else
using CodecSocket = int;
#endif

namespace sockcompat {

enum class WaitResult { Ready, Expired, Failed };

// Waits until the socket is readable, for at most timeoutMs (0 only polls). Retries on EINTR.
// A failed wait puts the error number of that failure into *error (an invalid socket gives
// EBADF / WSAENOTSOCK), so that callers never read an error left from an earlier call.
WaitResult WaitReadable(CodecSocket s, std::uint32_t timeoutMs, int* error = nullptr);

// send() that never raises SIGPIPE. Returns the byte count or -1.
long SendSome(CodecSocket s, const void* data, std::size_t length);

// recv() with flags 0. Returns the byte count, 0 at an orderly close, or -1.
long RecvSome(CodecSocket s, void* data, std::size_t length);

// sendto() an IPv4 address and port, both already in network order. Returns the byte count or -1.
long SendToV4(CodecSocket s, const void* data, std::size_t length, std::uint32_t addressNet,
              std::uint16_t portNet);

// recvfrom() of one datagram. Returns the byte count or -1.
long RecvDatagram(CodecSocket s, void* data, std::size_t length);

// The last socket error, and whether it means the peer aborted or reset the connection
// (Winsock 10053/10054, or ECONNABORTED/ECONNRESET/EPIPE).
int LastError();
bool IsAbortOrReset(int error);

// A port in network order (high byte first in memory), whatever the host's byte order.
std::uint16_t PortToNetworkOrder(std::uint16_t portHost);

// Parses dotted IPv4 text strictly (four decimal octets 0..255). Result in network order.
bool ParseIPv4(const char* text, std::uint32_t* addressNet);

}  // namespace sockcompat
