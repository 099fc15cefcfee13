// The Winsock datagram socket of the family codecs, over loopback, and the ANSI name conversion.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>

#include "wendle/families/AnsiText.h"
#include "wendle/families/MoiFamily.h"
#include "wendle/net/WinsockDatagramSocket.h"

// Sends real datagrams between two loopback sockets and checks what the receiver gets and which
// sends report failure. The second test runs the UTF-8 to ANSI conversion on the system's own code
// page.
TEST(WinsockDatagramSocket, SendsASearchOverLoopback) {
  SOCKET receiver = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  SOCKET sender = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  ASSERT_NE(receiver, INVALID_SOCKET);
  sockaddr_in at = {};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still 0 here, so the system picks a free one; getsockname then puts it into at for
  // the sends below.
  ASSERT_EQ(bind(receiver, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  int length = sizeof at;
  getsockname(receiver, reinterpret_cast<sockaddr*>(&at), &length);

  WinsockDatagramSocket socket(sender);
  SendMoiSearch(ntohs(at.sin_port), socket);  // to the broadcast address: not received here
  const std::uint8_t hello[3] = {1, 2, 3};
  EXPECT_TRUE(socket.SendTo("127.0.0.1", ntohs(at.sin_port), hello, 3));
  EXPECT_FALSE(socket.SendTo("not an address", ntohs(at.sin_port), hello, 3));

  // Bounds recv to two seconds, so a lost datagram fails the test instead of hanging it.
  DWORD timeout = 2000;
  setsockopt(receiver, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
  char buffer[64];
  const int got = recv(receiver, buffer, sizeof buffer, 0);
  EXPECT_EQ(got, 3);
  closesocket(sender);
  closesocket(receiver);

  WinsockDatagramSocket closed(INVALID_SOCKET);
  EXPECT_FALSE(closed.SendTo("127.0.0.1", 9, hello, 3));
}

TEST(InstallWindowsAnsiConversion, ConvertsThroughTheSystemCodePage) {
  InstallWindowsAnsiConversion();
  const std::uint8_t abc[3] = {'a', 'b', 'c'};
  EXPECT_EQ(Utf8ToAnsi(abc, 3), "abc");
  const std::uint8_t e[2] = {0xC3, 0xA9};
  // C3 A9 is the UTF-8 form of U+00E9, which is the single byte E9 in code page 1252; other code
  // pages may differ, so they are not checked.
  if (GetACP() == 1252) EXPECT_EQ(Utf8ToAnsi(e, 2), "\xe9");
  SetWideToAnsi(nullptr);
}
