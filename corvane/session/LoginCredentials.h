// The account a session logs in with: user name and password as the camera's 13-byte fields
// (at most 12 bytes of text, NUL-padded). The copy is wiped when the session is done with it.
#pragma once

#include <cstddef>
#include <string>

namespace corvane {

// Overwrites memory so that the compiler cannot drop the stores as dead.
void WipeBytes(void* data, std::size_t count);
// Overwrites a string's characters, then empties it.
void WipeString(std::string& text);

class LoginCredentials {
 public:
  static constexpr std::size_t kFieldWidth = 13;
  static constexpr std::size_t kMaxLength = kFieldWidth - 1;

  LoginCredentials() = default;
  ~LoginCredentials() { Wipe(); }
  LoginCredentials(const LoginCredentials&) = delete;
  LoginCredentials& operator=(const LoginCredentials&) = delete;
  // A move leaves the source wiped.
  LoginCredentials(LoginCredentials&& other) noexcept;
  LoginCredentials& operator=(LoginCredentials&& other) noexcept;

  // Stores both texts; false (nothing stored) when one is longer than 12 bytes.
  bool Set(const std::string& user, const std::string& password);

  const char* UserField() const { return user_; }
  const char* PasswordField() const { return password_; }
  bool Empty() const { return user_[0] == 0 && password_[0] == 0; }

  void Wipe();

 private:
  char user_[kFieldWidth] = {};
  char password_[kFieldWidth] = {};
};

}  // namespace corvane
