/*
 * Holds an account in two fixed-width fields and overwrites the old bytes whenever it is replaced,
 * moved from or wiped.
 */
#include "corvane/session/LoginCredentials.h"

#include <cstring>

namespace corvane {

void WipeBytes(void* data, std::size_t count) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  for (std::size_t i = 0; i < count; ++i) p[i] = 0;
}

void WipeString(std::string& text) {
  if (!text.empty()) WipeBytes(&text[0], text.size());
  text.clear();
}

LoginCredentials::LoginCredentials(LoginCredentials&& other) noexcept { *this = std::move(other); }

LoginCredentials& LoginCredentials::operator=(LoginCredentials&& other) noexcept {
  // Without this test a self-move would wipe the account it is meant to keep.
  if (this != &other) {
    std::memcpy(user_, other.user_, kFieldWidth);
    std::memcpy(password_, other.password_, kFieldWidth);
    other.Wipe();
  }
  return *this;
}

bool LoginCredentials::Set(const std::string& user, const std::string& password) {
  if (user.size() > kMaxLength || password.size() > kMaxLength) return false;
  // Clearing first supplies the NUL padding: a 4-byte name stored over a 9-byte one leaves no old
  // tail, and the 13th byte stays 0.
  Wipe();
  std::memcpy(user_, user.data(), user.size());
  std::memcpy(password_, password.data(), password.size());
  return true;
}

void LoginCredentials::Wipe() {
  WipeBytes(user_, kFieldWidth);
  WipeBytes(password_, kFieldWidth);
}

}  // namespace corvane
