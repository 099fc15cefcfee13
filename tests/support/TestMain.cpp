// GoogleTest entry point shared by every test executable. On Windows it starts Winsock first.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
#endif
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
#ifdef _WIN32
  WSACleanup();
#endif
  return result;
}
