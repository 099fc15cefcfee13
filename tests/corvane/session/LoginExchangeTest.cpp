// The login exchange both sessions share: the packets it sends, how each login reply and result
// ends or continues the exchange, the keep-alive and silence clocks (across a wrap of the tick),
// and the account it holds.
#include <gtest/gtest.h>

#include "corvane/core/ResultCodes.h"
#include "corvane/session/LoginExchange.h"
#include "tests/corvane/session/SessionTestSupport.h"

namespace corvane::test {
namespace {

// EXPECT is used because ASSERT returns from the function it stands in and so needs one that
// returns void.
LoginCredentials Account(const std::string& user, const std::string& password) {
  LoginCredentials c;
  EXPECT_TRUE(c.Set(user, password));
  return c;
}

// Builds a complete login reply of 27 bytes: 2 of result, a 13-byte text field and three 32-bit
// values, the first of them the version. The cast keeps the bits of a negative result.
Bytes Reply(std::int16_t result, std::uint32_t version) {
  return Payload().U16(static_cast<std::uint16_t>(result)).Text("CAM000000001", 13).U32(version).U32(7).U32(9);
}

// A login exchange with a sender that records and a parser of its own. The exchange goes on using
// the sender after construction, so sender is declared before login: members are built in order of
// declaration and destroyed in reverse.
struct Exchange {
  RecordingSender sender;
  CRecv_t parser;
  LoginExchange login;
  explicit Exchange(LoginVariant variant = LoginVariant::LiveView, const char* tag = "MO_O")
      : login(tag, variant, Account("admin", "secret"), sender) {}
  // Runs a packet through the parser, then lets the exchange read the payload from that same
  // parser. The tag must match the one given to the constructor, so management cases pass it each
  // time.
  LoginStep Feed(std::uint16_t command, const Bytes& payload, const char* tag = "MO_O") {
    const std::int16_t taken = Take(parser, Packet(tag, command, payload), tag);
    EXPECT_EQ(taken, static_cast<std::int16_t>(command));
    return login.Handle(taken, parser);
  }
};

TEST(LoginExchange, RequestCredentialsAndResultOnTheLinksOwnTag) {
  for (const char* tag : {"MO_O", "MO_M"}) {
    Exchange x(tag[3] == 'O' ? LoginVariant::LiveView : LoginVariant::Management, tag);
    x.login.Begin(1000);
    ASSERT_EQ(x.sender.Packets().size(), 1u);
    EXPECT_EQ(x.sender.Packets()[0].tag, tag);
    EXPECT_EQ(x.sender.Packets()[0].command, MO_CMD_LOGIN_REQUEST);
    EXPECT_TRUE(x.sender.Packets()[0].payload.empty());
    EXPECT_EQ(x.sender.stream.size(), 23u);

    EXPECT_EQ(x.Feed(MO_CMD_LOGIN_REPLY, Reply(0, 0x01000000), tag).kind, LoginStep::Kind::Waiting);
    ASSERT_EQ(x.sender.Packets().size(), 2u);
    const SentPacket login = x.sender.Packets()[1];
    EXPECT_EQ(login.tag, tag);
    EXPECT_EQ(login.command, MO_CMD_LOGIN);
    EXPECT_EQ(login.payload, (Bytes)Payload().Text("admin", 13).Text("secret", 13));

    Payload result;
    result.U16(0);
    // The live-view variant needs a privilege byte after the result; management logs in on the
    // result alone and reports privilege 0.
    if (tag[3] == 'O') result.U8(3);
    const LoginStep done = x.Feed(MO_CMD_LOGIN_RESULT, result, tag);
    EXPECT_EQ(done.kind, LoginStep::Kind::LoggedIn);
    EXPECT_EQ(done.privilege, tag[3] == 'O' ? 3 : 0);
    EXPECT_TRUE(x.login.LoggedIn());
    // Later login packets are skipped and send nothing.
    EXPECT_EQ(x.Feed(MO_CMD_LOGIN_REPLY, Reply(0, 1), tag).kind, LoginStep::Kind::Skipped);
    EXPECT_EQ(x.Feed(MO_CMD_LOGIN_RESULT, result, tag).kind, LoginStep::Kind::Skipped);
    EXPECT_EQ(x.sender.Packets().size(), 2u);
  }
}

TEST(LoginExchange, EveryWayALoginReplyEndsOrGoesOn) {
  struct Case {
    const char* name;
    Bytes payload;
    LoginStep::Kind kind;
    std::int16_t result;
  };
  const Bytes full = Reply(0, 0x01000000);
  // The result is read first, so a refusal needs no further bytes, while a result of 0 needs the
  // whole reply. 0xFFFD is -3 as a signed 16-bit number. The newest version taken is 0x01000000,
  // compared unsigned: read as signed, 0xFFFFFFFF would be -1 and pass. One byte too few is
  // malformed; bytes after the end are ignored.
  const Case cases[] = {
      {"empty", {}, LoginStep::Kind::Ended, kResultMalformed},
      {"one byte of the result", {0}, LoginStep::Kind::Ended, kResultMalformed},
      {"camera refuses with 5", Payload().U16(5), LoginStep::Kind::Ended, 5},
      {"camera refuses with -3", Payload().U16(0xFFFD), LoginStep::Kind::Ended, -3},
      {"result 0, nothing else", Payload().U16(0), LoginStep::Kind::Ended, kResultMalformed},
      {"last value cut", Bytes(full.begin(), full.end() - 1), LoginStep::Kind::Ended, kResultMalformed},
      {"version one above the newest", Reply(0, 0x01000001), LoginStep::Kind::Ended, kResultVersionNotSupported},
      {"version far above, unsigned", Reply(0, 0xFFFFFFFF), LoginStep::Kind::Ended, kResultVersionNotSupported},
      {"newest version", full, LoginStep::Kind::Waiting, 0},
      {"old version, extra bytes", Payload().Raw(Reply(0, 1)).U32(0), LoginStep::Kind::Waiting, 0},
  };
  for (const Case& c : cases) {
    Exchange x;
    x.login.Begin(0);
    x.sender.Clear();
    const LoginStep step = x.Feed(MO_CMD_LOGIN_REPLY, c.payload);
    EXPECT_EQ(step.kind, c.kind) << c.name;
    EXPECT_EQ(step.result, c.result) << c.name;
    // Credentials go out only on a reply that lets the login go on.
    EXPECT_EQ(x.sender.Commands(), c.kind == LoginStep::Kind::Waiting ? std::vector<std::int16_t>{MO_CMD_LOGIN}
                                                                       : std::vector<std::int16_t>{})
        << c.name;
  }
}

TEST(LoginExchange, EveryWayALoginResultEndsOrLogsIn) {
  struct Case {
    const char* name;
    LoginVariant variant;
    Bytes payload;
    LoginStep::Kind kind;
    std::int16_t result;
    std::uint8_t privilege;
  };
  // A result other than 0 ends the exchange with that number and needs no privilege. With 0, live
  // view must find the privilege byte too: a missing one is malformed, not privilege 0. The 255
  // shows that the byte is read as unsigned.
  const Case cases[] = {
      {"empty", LoginVariant::LiveView, {}, LoginStep::Kind::Ended, kResultMalformed, 0},
      {"wrong account", LoginVariant::LiveView, Payload().U16(1), LoginStep::Kind::Ended, 1, 0},
      {"live view without its privilege", LoginVariant::LiveView, Payload().U16(0), LoginStep::Kind::Ended,
       kResultMalformed, 0},
      {"live view with privilege 255", LoginVariant::LiveView, Payload().U16(0).U8(255), LoginStep::Kind::LoggedIn,
       0, 255},
      {"management has no privilege", LoginVariant::Management, Payload().U16(0), LoginStep::Kind::LoggedIn, 0, 0},
      {"management, wrong account", LoginVariant::Management, Payload().U16(2), LoginStep::Kind::Ended, 2, 0},
      {"management, empty", LoginVariant::Management, {}, LoginStep::Kind::Ended, kResultMalformed, 0},
  };
  for (const Case& c : cases) {
    const char* tag = c.variant == LoginVariant::LiveView ? "MO_O" : "MO_M";
    Exchange x(c.variant, tag);
    x.login.Begin(0);
    const LoginStep step = x.Feed(MO_CMD_LOGIN_RESULT, c.payload, tag);
    EXPECT_EQ(step.kind, c.kind) << c.name;
    EXPECT_EQ(step.result, c.result) << c.name;
    EXPECT_EQ(step.privilege, c.privilege) << c.name;
    EXPECT_EQ(x.login.LoggedIn(), c.kind == LoginStep::Kind::LoggedIn) << c.name;
  }
}

// NotLogin leaves the packet to the session, unlike Skipped, which marks a login packet that came
// after the login was done. The payloads are empty, so the command number alone must decide.
TEST(LoginExchange, OtherCommandsAreLeftToTheSession) {
  Exchange x;
  x.login.Begin(0);
  for (std::uint16_t command : {0, 2, 4, 17, 255}) EXPECT_EQ(x.Feed(command, {}).kind, LoginStep::Kind::NotLogin);
}

TEST(LoginExchange, FieldsArePaddedToThirteenBytes) {
  struct Case {
    std::string user, password;
  };
  for (const Case& c : {Case{"abcdefghijkl", ""}, Case{"a", "123456789012"}, Case{"", "x"}}) {
    RecordingSender sender;
    CRecv_t parser;
    LoginExchange login("MO_O", LoginVariant::LiveView, Account(c.user, c.password), sender);
    login.Begin(0);
    const std::int16_t cmd = Take(parser, Packet("MO_O", MO_CMD_LOGIN_REPLY, Reply(0, 1)), "MO_O");
    login.Handle(cmd, parser);
    const Bytes payload = sender.Packets().back().payload;
    // Two fields of 13 bytes: the user at 0 to 12, the password at 13 to 25.
    ASSERT_EQ(payload.size(), 26u);
    EXPECT_EQ(payload, (Bytes)Payload().Text(c.user, 13).Text(c.password, 13));
    EXPECT_EQ(payload[12], 0);  // a 12-character text still ends in a NUL
    EXPECT_EQ(payload[25], 0);
  }
}

TEST(LoginCredentials, RefusesTextsOverTwelveBytesAndWipesOnMove) {
  LoginCredentials c;
  // Thirteen characters leave no room for the NUL in a 13-byte field. One text that is too long
  // refuses both, so the "x" that would fit is not kept either.
  EXPECT_FALSE(c.Set("abcdefghijklm", "x"));
  EXPECT_FALSE(c.Set("x", "abcdefghijklm"));
  EXPECT_TRUE(c.Empty());
  ASSERT_TRUE(c.Set("abcdefghijkl", "pw"));
  LoginCredentials moved(std::move(c));
  EXPECT_STREQ(moved.UserField(), "abcdefghijkl");
  EXPECT_STREQ(moved.PasswordField(), "pw");
  EXPECT_TRUE(c.Empty());  // NOLINT: the source is wiped, not just left unspecified
  // Looks at every byte, as a text comparison would stop at the first NUL and miss a "w" left
  // behind it.
  for (std::size_t i = 0; i < LoginCredentials::kFieldWidth; ++i) EXPECT_EQ(c.PasswordField()[i], 0);
  moved.Wipe();
  EXPECT_TRUE(moved.Empty());
  std::string text = "secret";
  WipeString(text);
  EXPECT_TRUE(text.empty());
}

// Keep-alive and silence are measured from the login request; the times in a row are offsets
// from it. A base just below the wrap of the 32-bit tick must give the same answers.
TEST(LoginExchange, KeepAliveAndSilenceClocksAcrossATickWrap) {
  // Elapsed time has to be an unsigned 32-bit difference: 60000 ms after 0xFFFFFF00 the tick is
  // 59744, and subtracting the base wraps back to 60000. Base 0 checks that a start at tick 0 is
  // not taken for a clock that was never set.
  for (Tick base : {Tick{1000}, Tick{0xFFFFFF00u}, Tick{0xFFFFFFFFu}, Tick{0}}) {
    SCOPED_TRACE(base);
    Exchange x;
    x.login.Begin(base);
    // Before login: no keep-alive, and data does not hold off the silence time-out.
    x.login.KeepAlive(base + 60000);
    // If this counted, silence would expire after offset 220000 instead of 120000.
    x.login.Heard(base + 100000);
    EXPECT_FALSE(x.login.SilenceExpired(base + 120000));
    EXPECT_TRUE(x.login.SilenceExpired(base + 120001));
    x.sender.Clear();

    // Handle gets no tick, so logging in does not restart the clocks.
    x.Feed(MO_CMD_LOGIN_REPLY, Reply(0, 1));
    x.Feed(MO_CMD_LOGIN_RESULT, Payload().U16(0).U8(1));
    x.sender.Clear();
    // One ms short of the interval. This also shows that the call before login, at offset 60000,
    // did not restart it: 59999 - 60000 would wrap to a huge elapsed time and send.
    x.login.KeepAlive(base + 59999);
    EXPECT_TRUE(x.sender.Commands().empty());
    x.login.KeepAlive(base + 60000);  // 60000 ms after the login request
    EXPECT_EQ(x.sender.Commands(), std::vector<std::int16_t>{MO_CMD_KEEPALIVE});
    // The interval now runs from the keep-alive at 60000, so 59999 ms have passed here and the
    // next one is due at 120000.
    x.login.KeepAlive(base + 119999);
    EXPECT_EQ(x.sender.Commands().size(), 1u);
    x.login.KeepAlive(base + 120000);
    EXPECT_EQ(x.sender.Commands().size(), 2u);
    EXPECT_TRUE(x.sender.Packets()[1].payload.empty());

    // Once logged in every receive holds off the time-out.
    x.login.Heard(base + 130000);
    EXPECT_FALSE(x.login.SilenceExpired(base + 250000));
    EXPECT_TRUE(x.login.SilenceExpired(base + 250001));
  }
}

}  // namespace
}  // namespace corvane::test
