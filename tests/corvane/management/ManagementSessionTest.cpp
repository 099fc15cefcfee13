// The management session thread against a camera on a loopback link: login and the seven gets,
// replies to the control window, requests before and after login, sets, reboot and reset, the
// firmware upload with its progress and failures, quit, silence, tick wrap and oversized packets.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "corvane/core/ControlMessages.h"
#include "corvane/core/ParamBlocks.h"
#include "corvane/core/ResultCodes.h"
#include "tests/corvane/management/ManagementTestSupport.h"
#include "tests/corvane/session/UnansweredListener.h"

namespace corvane::test {
namespace {

std::string TempFile(const std::string& name, std::size_t size, std::uint32_t seed = 1) {
  const std::string path = ::testing::TempDir() + "mgmt_" + name;
  std::ofstream out(path, std::ios::binary);
  std::uint32_t x = seed;
  for (std::size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    out.put(static_cast<char>(x >> 16));
  }
  return path;
}

Bytes FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::int16_t ResultOf(const WindowPost& p) { return static_cast<std::int16_t>(p.wParam); }

// The camera sends forty UPnP status replies (0 to 39) in one write while the clock stands
// still: the burst of them reaches the window and the newest of the rest waits in the gate.
void PaceUpnpReplies(SessionRun& run, SimulatedTime& time) {
  Bytes replies;
  for (std::uint8_t i = 0; i < 40; ++i) {
    const Bytes p = Packet("MO_M", MOM_CMD_UPNP_STATUS, Payload().U8(i));
    replies.insert(replies.end(), p.begin(), p.end());
  }
  run.camera.Send(replies);
  time.Wake();
  ASSERT_TRUE(run.port.WaitForWindow(window_msg::kUpnpStatus, kNoticeBurst));
  ASSERT_TRUE(time.WaitIdle());
  ASSERT_EQ(run.port.WindowOf(window_msg::kUpnpStatus).size(), kNoticeBurst);
}

TEST(ManagementSession, LoginSendsTheSevenGetsInOrderAndNothingElse) {
  SessionRun run;
  ASSERT_TRUE(run.camera.Accept());
  const SentPacket request = run.camera.Next();
  EXPECT_EQ(request.tag, "MO_M");
  EXPECT_EQ(request.command, MO_CMD_LOGIN_REQUEST);
  EXPECT_TRUE(request.payload.empty());
  run.camera.Reply(MO_CMD_LOGIN_REPLY, Payload().U16(0).Text("CAM", 13).U32(0x01000000).U32(0).U32(0));
  const SentPacket credentials = run.camera.Next();
  EXPECT_EQ(credentials.command, MO_CMD_LOGIN);
  EXPECT_EQ(credentials.payload, (Bytes)Payload().Text("admin", 13).Text("secret", 13));
  // The management login result has no privilege byte.
  run.camera.Reply(MO_CMD_LOGIN_RESULT, Payload().U16(0));
  ASSERT_TRUE(run.port.WaitForWindow(window_msg::kManagementConnectResult));
  EXPECT_EQ(ResultOf(run.port.WindowOf(window_msg::kManagementConnectResult)[0]), 0);
  std::vector<std::int16_t> commands;
  for (int i = 0; i < 7; ++i) commands.push_back(run.camera.Next().command);
  EXPECT_EQ(commands, (std::vector<std::int16_t>{4, 17, 29, 32, 35, 38, 43}));
  EXPECT_EQ(run.port.SelfPosts(), (std::vector<unsigned>{1025, 1035, 1043, 1045, 1047, 1049, 1052}));
  // No DDNS or UPnP question, no keep-alive yet.
  EXPECT_TRUE(run.camera.Next(200).tag.empty());
  // A second login reply or result after login is skipped.
  run.camera.Reply(MO_CMD_LOGIN_REPLY, Payload().U16(0).Text("CAM", 13).U32(1).U32(0).U32(0));
  run.camera.Reply(MO_CMD_LOGIN_RESULT, Payload().U16(5));
  EXPECT_TRUE(run.camera.Next(200).tag.empty());
  run.port.Quit();
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(run.result, 0);
  const auto ends = run.port.WindowOf(window_msg::kManagementDisconnected);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ResultOf(ends[0]), 0);
  EXPECT_TRUE(run.camera.ClosedWithin(2000));
}

TEST(ManagementSession, EveryBlockReplyReachesTheWindowWhole) {
  SessionRun run;
  run.LoggedIn();
  struct Case {
    std::uint16_t command;
    BlockKind kind;
    unsigned message;
  };
  const Case cases[] = {
      {5, BlockKind::Management, 1037},   {18, BlockKind::Net2, 1051},    {27, BlockKind::DdnsStatusReply, 1055},
      {30, BlockKind::Mail2, 1057},       {33, BlockKind::WLan, 1058},    {36, BlockKind::Ftp2, 1059},
      {39, BlockKind::Datetime, 1060},    {44, BlockKind::OtherDevices, 1062},
  };
  for (const Case& c : cases) {
    const BlockLayout& layout = LayoutOf(c.kind);
    Bytes payload(layout.replySize);
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7 + c.command);
    run.camera.Reply(c.command, payload);
    ASSERT_TRUE(run.port.WaitForWindow(c.message)) << c.command;
    const WindowPost post = run.port.WindowOf(c.message).back();
    ASSERT_NE(post.object, nullptr);
    CSend back;
    ASSERT_TRUE(back.Init(0, "MO_M"));
    const std::uint8_t* bytes = nullptr;
    switch (c.kind) {
      case BlockKind::Management: bytes = dynamic_cast<BlockObject<BlockKind::Management>&>(*post.object).block.bytes.data(); break;
      case BlockKind::Net2: bytes = dynamic_cast<BlockObject<BlockKind::Net2>&>(*post.object).block.bytes.data(); break;
      case BlockKind::DdnsStatusReply: bytes = dynamic_cast<BlockObject<BlockKind::DdnsStatusReply>&>(*post.object).block.bytes.data(); break;
      case BlockKind::Mail2: bytes = dynamic_cast<BlockObject<BlockKind::Mail2>&>(*post.object).block.bytes.data(); break;
      case BlockKind::WLan: bytes = dynamic_cast<BlockObject<BlockKind::WLan>&>(*post.object).block.bytes.data(); break;
      case BlockKind::Ftp2: bytes = dynamic_cast<BlockObject<BlockKind::Ftp2>&>(*post.object).block.bytes.data(); break;
      case BlockKind::Datetime: bytes = dynamic_cast<BlockObject<BlockKind::Datetime>&>(*post.object).block.bytes.data(); break;
      case BlockKind::OtherDevices: bytes = dynamic_cast<BlockObject<BlockKind::OtherDevices>&>(*post.object).block.bytes.data(); break;
      default: break;
    }
    ASSERT_TRUE(AppendBlock(back, c.kind, bytes, BlockForm::Reply));
    EXPECT_EQ(Bytes(back.Data() + 23, back.Data() + back.Length()), payload) << c.command;
  }
  // UPnP: one byte posted as the message's parameter; an empty reply posts nothing.
  run.camera.Reply(42, {});
  run.camera.Reply(42, {7, 9});
  ASSERT_TRUE(run.port.WaitForWindow(1061));
  ASSERT_EQ(run.port.WindowOf(1061).size(), 1u);
  EXPECT_EQ(run.port.WindowOf(1061)[0].wParam, 7);
}

TEST(ManagementSession, ShortRepliesAndRepliesNotInTheTableAreDropped) {
  SessionRun run;
  ASSERT_TRUE(run.camera.Accept());
  EXPECT_EQ(run.camera.Next().command, 0);
  // Before login a block reply is skipped.
  run.camera.Reply(18, Bytes(192, 1));
  run.camera.Reply(MO_CMD_LOGIN_REPLY, Payload().U16(0).Text("CAM", 13).U32(1).U32(0).U32(0));
  EXPECT_EQ(run.camera.Next().command, MO_CMD_LOGIN);
  run.camera.Reply(MO_CMD_LOGIN_RESULT, Payload().U16(0));
  for (int i = 0; i < 7; ++i) run.camera.Next();
  run.camera.Reply(5, Bytes(2421, 1));   // ends before IOLinkage: dropped
  run.camera.Reply(44, Bytes(500, 1));   // three and a half devices: dropped
  run.camera.Reply(6, Bytes(2495, 1));   // the set form, as if echoed: not a reply
  run.camera.Reply(19, Bytes(192, 1));
  run.camera.Reply(99, Bytes(3, 1));
  run.camera.Reply(30, Bytes(123, 2));   // Mail2Params without the optional SmtpPort: accepted
  ASSERT_TRUE(run.port.WaitForWindow(1057));
  for (const WindowPost& p : run.port.Window())
    EXPECT_TRUE(p.message == 1035 || p.message == 1057) << p.message;
}

TEST(ManagementSession, RequestsBeforeLoginAreFreedAndSendNothing) {
  FreedObjects() = 0;
  SessionRun run;
  ASSERT_TRUE(run.camera.Accept());
  EXPECT_EQ(run.camera.Next().command, 0);
  run.port.Post(management_msg::kSetNet2Params, new CountedBlock<BlockKind::Net2>());
  run.port.Post(management_msg::kUpgradeSysWare, new CountedPath("C:\\fw.bin"));
  run.port.Post(management_msg::kGetManagementParams);
  run.port.Post(management_msg::kReboot);
  EXPECT_TRUE(run.camera.Next(300).tag.empty());
  EXPECT_EQ(FreedObjects(), 2);
  EXPECT_EQ(run.port.Queued(), 0u);
  run.port.Quit();
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(run.result, kResultCancelled);
  ASSERT_EQ(run.port.WindowOf(1035).size(), 1u);
  EXPECT_EQ(ResultOf(run.port.WindowOf(1035)[0]), kResultCancelled);
}

TEST(ManagementSession, SetsSendTheirBlockInSetFormAndFreeIt) {
  FreedObjects() = 0;
  SessionRun run;
  run.LoggedIn();
  auto* management = new CountedBlock<BlockKind::Management>();
  for (std::size_t i = 0; i < management->block.bytes.size(); ++i)
    management->block.bytes[i] = static_cast<std::uint8_t>(i);
  run.port.Post(management_msg::kSetManagementParams, management);
  const SentPacket set = run.camera.Next();
  EXPECT_EQ(set.command, 6);
  ASSERT_EQ(set.payload.size(), 2495u);
  EXPECT_EQ(set.payload[0], 12);  // IP comes first: the read-only fields stay home
  auto* wlan = new CountedBlock<BlockKind::WLan>();
  wlan->block.bytes[236] = 'z';  // the 65th WpaPSK byte travels in the set
  run.port.Post(management_msg::kSetWLanParams, wlan);
  const SentPacket wlanSet = run.camera.Next();
  EXPECT_EQ(wlanSet.command, 34);
  ASSERT_EQ(wlanSet.payload.size(), 237u);
  EXPECT_EQ(wlanSet.payload[236], 'z');
  const struct {
    unsigned message;
    std::int16_t command;
  } others[] = {{1036, 19}, {1044, 31}, {1048, 37}, {1050, 40}, {1053, 45}};
  run.port.Post(1036, new CountedBlock<BlockKind::Net2>());
  run.port.Post(1044, new CountedBlock<BlockKind::Mail2>());
  run.port.Post(1048, new CountedBlock<BlockKind::Ftp2>());
  run.port.Post(1050, new CountedBlock<BlockKind::Datetime>());
  run.port.Post(1053, new CountedBlock<BlockKind::OtherDevices>());
  for (const auto& o : others) EXPECT_EQ(run.camera.Next().command, o.command) << o.message;
  // A set that carries the wrong block sends nothing.
  run.port.Post(1036, new CountedBlock<BlockKind::Mail2>());
  // The status questions and the DDNS restart.
  run.port.Post(management_msg::kDdnsStatus);
  run.port.Post(management_msg::kUpnpStatus);
  run.port.Post(management_msg::kRestartDdns);
  EXPECT_EQ(run.camera.Next().command, 26);
  EXPECT_EQ(run.camera.Next().command, 41);
  EXPECT_EQ(run.camera.Next().command, 28);
  EXPECT_EQ(FreedObjects(), 8);
}

TEST(ManagementSession, RebootAndDefaultConfigurationEndTheSession) {
  for (const auto& c : {std::make_pair(management_msg::kReboot, std::int16_t{11}),
                        std::make_pair(management_msg::kFactoryDefaults, std::int16_t{10})}) {
    SessionRun run;
    run.LoggedIn();
    run.port.Post(c.first);
    run.port.Post(management_msg::kGetNet2Params);  // never sent: the session has ended
    EXPECT_EQ(run.camera.Next().command, c.second);
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(ResultOf(run.port.WindowOf(1036).at(0)), 0);
    EXPECT_TRUE(run.camera.ClosedWithin(2000));
  }
}

// A window whose queue is full refuses posts for a while: the session's end report, which puts
// the control's status back, is posted again until the window takes it.
TEST(ManagementSession, TheEndReportIsPostedAgainUntilTheWindowTakesIt) {
  SessionRun run;
  run.LoggedIn();
  run.port.RefuseWindowPosts(20);
  run.port.Post(management_msg::kReboot);
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(run.port.WindowRefused(), 20);
  ASSERT_EQ(run.port.WindowOf(1036).size(), 1u);
  EXPECT_EQ(ResultOf(run.port.WindowOf(1036)[0]), 0);
}

// The other reports that ManagementStatus follows are posted again in the same way: the login
// result, and the end of a session whose own end report failed with an allocation failure.
TEST(ManagementSession, TheLoginResultAndAFailedEndArePostedAgainUntilTheWindowTakesThem) {
  {
    SCOPED_TRACE("the login result");
    SessionRun run;
    ASSERT_TRUE(run.camera.Accept());
    run.port.RefuseWindowPosts(20);
    run.camera.Login();
    ASSERT_TRUE(run.port.WaitForWindow(window_msg::kManagementConnectResult));
    EXPECT_EQ(run.port.WindowRefused(), 20);
    EXPECT_EQ(ResultOf(run.port.WindowOf(window_msg::kManagementConnectResult).at(0)), 0);
    EXPECT_EQ(run.camera.Next().command, MOM_CMD_GET_PARAMS);  // the gets follow
  }
  {
    SCOPED_TRACE("an end that failed");
    SimulatedTime time{1000};
    SessionRun run(time);
    run.LoggedIn();
    PaceUpnpReplies(run, time);
    run.port.throwOnWindow = window_msg::kUpnpStatus;  // the waiting reply's post at the end fails
    run.port.RefuseWindowPosts(20);
    run.port.Post(management_msg::kReboot);
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(run.port.WindowRefused(), 20);
    const auto ends = run.port.WindowOf(window_msg::kManagementDisconnected);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ResultOf(ends[0]), kResultSocketError);
  }
}

// Replies that wait in the gate when the session ends reach the window, with their newest value,
// before the end report.
TEST(ManagementSession, WaitingRepliesReachTheWindowBeforeTheEndReport) {
  SimulatedTime time{1000};
  SessionRun run(time);
  run.LoggedIn();
  PaceUpnpReplies(run, time);
  run.port.Post(management_msg::kReboot);
  ASSERT_TRUE(run.Ended());
  const auto window = run.port.Window();
  ASSERT_GE(window.size(), 2u);
  EXPECT_EQ(window[window.size() - 2].message, window_msg::kUpnpStatus);
  EXPECT_EQ(window[window.size() - 2].wParam, 39);
  EXPECT_EQ(window.back().message, window_msg::kManagementDisconnected);
  EXPECT_EQ(run.port.WindowOf(window_msg::kUpnpStatus).size(), kNoticeBurst + 1);
}

struct Chunk {
  std::uint8_t part;
  std::uint32_t length;
  Bytes data;
};

Chunk ChunkOf(const SentPacket& p) {
  Chunk c{};
  if (p.payload.size() < 5) return c;
  c.part = p.payload[0];
  c.length = p.payload[1] | (p.payload[2] << 8) | (p.payload[3] << 16) | (static_cast<std::uint32_t>(p.payload[4]) << 24);
  c.data.assign(p.payload.begin() + 5, p.payload.end());
  return c;
}

TEST(ManagementSession, UploadsInChunksWithProgressAndEnds) {
  struct Case {
    std::size_t size;
    unsigned message;
    std::int16_t command;
    std::vector<std::uint8_t> parts;
    std::vector<std::uint32_t> lengths;
    std::vector<std::intptr_t> percents;
  };
  const Case cases[] = {
      {1025, management_msg::kUpgradeSysWare, 12, {0, 2}, {1024, 1}, {99, 100}},
      {2048, management_msg::kUpgradeAppWare, 13, {0, 2}, {1024, 1024}, {50, 100}},
      {3000, management_msg::kUpgradeSysWare, 12, {0, 1, 2}, {1024, 1024, 952}, {34, 68, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string path = TempFile("up" + std::to_string(c.size), c.size, static_cast<std::uint32_t>(c.size));
    SessionRun run;
    run.LoggedIn();
    run.port.Post(c.message, new PathObject(path));
    Bytes received;
    for (std::size_t i = 0; i < c.parts.size(); ++i) {
      const SentPacket p = run.camera.Next();
      EXPECT_EQ(p.command, c.command);
      const Chunk chunk = ChunkOf(p);
      EXPECT_EQ(chunk.part, c.parts[i]);
      EXPECT_EQ(chunk.length, c.lengths[i]);
      EXPECT_EQ(chunk.data.size(), c.lengths[i]);
      received.insert(received.end(), chunk.data.begin(), chunk.data.end());
    }
    EXPECT_EQ(received, FileBytes(path));
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(run.result, 0);
    std::vector<std::intptr_t> percents;
    for (const WindowPost& p : run.port.WindowOf(1039)) {
      EXPECT_EQ(ResultOf(p), 0);
      percents.push_back(p.lParam);
    }
    EXPECT_EQ(percents, c.percents);
    EXPECT_EQ(ResultOf(run.port.WindowOf(1036).at(0)), 0);
    std::remove(path.c_str());
  }
}

TEST(ManagementSession, LargeUploadPostsProgressOnlyWhenThePercentChanges) {
  const std::size_t size = 3 * 1024 * 1024 + 17;
  const std::string path = TempFile("large", size, 5);
  SessionRun run;
  run.LoggedIn();
  run.port.Post(management_msg::kUpgradeSysWare, new PathObject(path));
  Bytes received;
  received.reserve(size);
  while (received.size() < size) {
    const SentPacket p = run.camera.Next();
    ASSERT_EQ(p.command, 12);
    const Chunk chunk = ChunkOf(p);
    received.insert(received.end(), chunk.data.begin(), chunk.data.end());
  }
  EXPECT_TRUE(received == FileBytes(path));
  ASSERT_TRUE(run.Ended(20000));
  const auto progress = run.port.WindowOf(1039);
  ASSERT_EQ(progress.size(), 101u);  // 0 to 100, each once
  for (std::size_t i = 0; i < progress.size(); ++i) EXPECT_EQ(progress[i].lParam, static_cast<std::intptr_t>(i));
  std::remove(path.c_str());
}

TEST(ManagementSession, RefusedFilesReportFileErrorAndTheSessionStays) {
  const std::string small = TempFile("small", 1024);
  const std::string empty = TempFile("empty", 0);
  SessionRun run;
  run.LoggedIn();
  for (const std::string& path : {small, empty, ::testing::TempDir() + "mgmt_missing.bin"})
    run.port.Post(management_msg::kUpgradeAppWare, new PathObject(path));
  ASSERT_TRUE(run.port.WaitForWindow(1039, 3));
  for (const WindowPost& p : run.port.WindowOf(1039)) {
    EXPECT_EQ(ResultOf(p), kResultFileError);
    EXPECT_EQ(p.lParam, 0);
  }
  // Nothing was sent and the session still answers.
  run.port.Post(management_msg::kGetFtp2Params);
  EXPECT_EQ(run.camera.Next().command, 35);
  EXPECT_FALSE(run.done);
  std::remove(small.c_str());
  std::remove(empty.c_str());
}

TEST(ManagementSession, ACameraResetMidUploadEndsItWithSocketError) {
  // Larger than the sockets can buffer: the reset comes before the last chunk.
  const std::string path = TempFile("reset", 24 * 1024 * 1024, 9);
  SessionRun run;
  run.LoggedIn();
  run.port.Post(management_msg::kUpgradeSysWare, new PathObject(path));
  for (int i = 0; i < 20; ++i) ASSERT_EQ(run.camera.Next().command, 12);
  loopback::ResetClose(run.camera.Socket());
  ASSERT_TRUE(run.Ended(15000));
  EXPECT_EQ(run.result, kResultSocketError);
  const auto progress = run.port.WindowOf(1039);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(ResultOf(progress.back()), kResultSocketError);
  EXPECT_LT(progress.back().lParam, 100);  // the percent reached, with the chunk that failed
  for (std::size_t i = 0; i + 1 < progress.size(); ++i) EXPECT_EQ(ResultOf(progress[i]), 0);
  EXPECT_EQ(ResultOf(run.port.WindowOf(1036).at(0)), kResultSocketError);
  std::remove(path.c_str());
}

// The file loses its end while it is sent: nothing more goes out (no last chunk), the upload ends
// with the file error at the percent reached, and so does the session.
TEST(ManagementSession, AFileThatShrinksMidUploadSendsNoLastChunk) {
  const std::string path = TempFile("shrinks", 24 * 1024 * 1024, 4);
  SessionRun run;
  run.LoggedIn();
  run.port.Post(management_msg::kUpgradeSysWare, new PathObject(path));
  ASSERT_EQ(run.camera.Next().command, 12);  // the camera reads one chunk, then stalls
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::filesystem::resize_file(path, 0);
  std::vector<std::uint8_t> parts;
  for (SentPacket p = run.camera.Next(3000); !p.tag.empty(); p = run.camera.Next(3000)) parts.push_back(ChunkOf(p).part);
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(run.result, kResultFileError);
  for (std::uint8_t part : parts) EXPECT_NE(part, kLastChunk);
  const auto progress = run.port.WindowOf(1039);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(ResultOf(progress.back()), kResultFileError);
  EXPECT_LT(progress.back().lParam, 100);
  EXPECT_EQ(ResultOf(run.port.WindowOf(1036).at(0)), kResultFileError);
  std::remove(path.c_str());
}

// The camera stops reading: the quit ends the chunk send that waits for it.
TEST(ManagementSession, QuitEndsAnUploadAndQueuedUpgradesAreNotStarted) {
  const std::string path = TempFile("quit", 8 * 1024 * 1024, 3);
  SessionRun run;
  run.LoggedIn();
  run.port.Post(management_msg::kUpgradeSysWare, new PathObject(path));
  run.port.Post(management_msg::kUpgradeAppWare, new CountedPath(path));  // waits behind the first
  for (int i = 0; i < 5; ++i) ASSERT_EQ(run.camera.Next().command, 12);
  run.port.Quit();
  ASSERT_TRUE(run.Ended(10000));
  EXPECT_EQ(run.result, 0);
  for (const WindowPost& p : run.port.WindowOf(1039)) EXPECT_LT(p.lParam, 100);
  EXPECT_EQ(run.port.Queued(), 1u);  // the second upgrade, freed with the queue
  std::remove(path.c_str());
}

TEST(ManagementSession, SilenceEndsTheSessionBeforeAndAfterLogin) {
  {
    // Before login the time counts from the login request, however much data arrives.
    SessionRun run;
    ASSERT_TRUE(run.camera.Accept());
    EXPECT_EQ(run.camera.Next().command, 0);
    run.clock.Advance(100000);
    run.camera.Reply(77, {1});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(run.done);
    run.clock.Advance(20001);
    run.camera.Reply(77, {1});
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(run.result, kResultTimeout);
    EXPECT_EQ(ResultOf(run.port.WindowOf(1035).at(0)), kResultTimeout);
  }
  {
    SessionRun run;
    run.LoggedIn();
    run.clock.Advance(110000);
    // Heard at the loop time of the turn that takes the data: let a turn start after the jump.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    run.camera.Reply(77, {1});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    run.clock.Advance(20000);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(run.done);
    run.clock.Advance(100001);
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(run.result, kResultTimeout);
    EXPECT_EQ(ResultOf(run.port.WindowOf(1036).at(0)), kResultTimeout);
  }
}

TEST(ManagementSession, KeepAliveEverySixtySecondsAcrossATickWrap) {
  SessionRun run(0xFFFFFFFFu - 30000);  // the tick wraps 30 s after the login request
  run.LoggedIn();
  EXPECT_TRUE(run.camera.Next(100).tag.empty());
  run.clock.Advance(59000);  // wrapped, 59 s after the request: nothing yet
  EXPECT_TRUE(run.camera.Next(200).tag.empty());
  run.clock.Advance(1000);
  const SentPacket keepAlive = run.camera.Next();
  EXPECT_EQ(keepAlive.command, MO_CMD_KEEPALIVE);
  EXPECT_TRUE(keepAlive.payload.empty());
  run.camera.Reply(77, {});  // heard after the wrap
  EXPECT_TRUE(run.camera.Next(200).tag.empty());
  EXPECT_FALSE(run.done);
}

TEST(ManagementSession, EndsOnOversizedPacketsClosedLinksAndFailedLogins) {
  {
    SessionRun run;
    run.LoggedIn();
    Bytes header = Packet("MO_M", 5, {});
    const std::uint32_t huge = kManagementPayloadCap + 1;
    for (int i = 0; i < 4; ++i) header[15 + i] = static_cast<std::uint8_t>(huge >> (8 * i));
    run.camera.Send(header);
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(run.result, kResultMalformed);
  }
  {
    SessionRun run;
    run.LoggedIn();
    loopback::Close(run.camera.Socket());
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(run.result, kResultConnectionClosed);
    EXPECT_EQ(ResultOf(run.port.WindowOf(1036).at(0)), kResultConnectionClosed);
  }
  {
    SessionRun run;
    ASSERT_TRUE(run.camera.Accept());
    EXPECT_EQ(run.camera.Next().command, 0);
    run.camera.Reply(MO_CMD_LOGIN_REPLY, Payload().U16(0).Text("CAM", 13).U32(0x01000001).U32(0).U32(0));
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(run.result, kResultVersionNotSupported);
  }
  {
    SessionRun run;
    ASSERT_TRUE(run.camera.Accept());
    run.camera.Next();
    run.camera.Reply(MO_CMD_LOGIN_REPLY, Payload().U16(0).Text("CAM", 13).U32(1).U32(0).U32(0));
    run.camera.Next();
    run.camera.Reply(MO_CMD_LOGIN_RESULT, {});
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(run.result, kResultMalformed);
    EXPECT_EQ(ResultOf(run.port.WindowOf(1035).at(0)), kResultMalformed);
  }
}

TEST(ManagementSession, ARefusedConnectEndsWithConnectFailed) {
  TestClock clock;
  FakePort port(clock);
  LoginCredentials account;
  account.Set("a", "b");
  const std::int16_t r = RunManagementSession(loopback::LoopbackAddressNet(), loopback::PortNet(loopback::RefusingPort()),
                                              std::move(account), port);
  EXPECT_EQ(r, kResultConnectFailed);
  ASSERT_EQ(port.WindowOf(1035).size(), 1u);
  EXPECT_EQ(ResultOf(port.WindowOf(1035)[0]), kResultConnectFailed);
}

// An allocation failure on the session thread ends the session like a broken link: its end is
// reported with -2 and the link closes; nothing leaves the thread.
TEST(ManagementSession, AFailureOnTheSessionThreadEndsTheSessionWithItsReport) {
  SessionRun run;
  run.LoggedIn();
  run.port.throwOnWindow = window_msg::kManagementParams;
  const BlockLayout& layout = LayoutOf(BlockKind::Management);
  run.camera.Reply(5, Bytes(layout.replySize, 1));
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(run.result, kResultSocketError);
  const auto ends = run.port.WindowOf(window_msg::kManagementDisconnected);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ResultOf(ends[0]), kResultSocketError);
  EXPECT_TRUE(run.port.WindowOf(window_msg::kManagementParams).empty());
  EXPECT_TRUE(run.camera.ClosedWithin(2000));
}

TEST(ManagementSession, AConnectWithoutAnswerFailsAtTheTenSecondBound) {
  UnansweredListener silent;
  ASSERT_TRUE(silent.Ready());
  TestClock clock;
  FakePort port(clock);
  LoginCredentials account;
  account.Set("a", "b");
  std::int16_t result = 1;
  const auto start = std::chrono::steady_clock::now();
  std::thread thread([&] {
    result = RunManagementSession(loopback::LoopbackAddressNet(), loopback::PortNet(silent.Port()), std::move(account),
                                  port);
  });
  const bool ended = port.WaitForWindow(1035, 1, 30000);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  if (!ended) port.Quit();
  thread.join();
  EXPECT_TRUE(ended);
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 9900);  // not given up before the bound
  EXPECT_EQ(result, kResultConnectFailed);
  ASSERT_EQ(port.WindowOf(1035).size(), 1u);
  EXPECT_EQ(ResultOf(port.WindowOf(1035)[0]), kResultConnectFailed);
}

}  // namespace
}  // namespace corvane::test
