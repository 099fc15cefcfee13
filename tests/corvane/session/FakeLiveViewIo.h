// A LiveViewIo for driving the live-view session by hand: a clock the test moves, the control
// link's sent packets, a data link that opens or fails on request, and every post recorded with
// the heap object it carried.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "corvane/core/ControlMessages.h"
#include "corvane/session/LiveViewSession.h"
#include "corvane/session/LiveViewWire.h"
#include "tests/corvane/session/SessionTestSupport.h"

namespace corvane::test {

struct Post {
  std::string target;  // "window", "media", "audio"
  unsigned message;
  std::intptr_t wParam;
  std::intptr_t lParam;
  std::shared_ptr<HeapObject> object;

  const VideoFrame* Video() const { return dynamic_cast<const VideoFrame*>(object.get()); }
  const AudioFrame* Audio() const { return dynamic_cast<const AudioFrame*>(object.get()); }
  std::string Text() const {
    return target + " " + std::to_string(message) + " " + std::to_string(static_cast<long long>(wParam)) + " " +
           std::to_string(static_cast<long long>(lParam));
  }
};

class FakeLiveViewIo : public LiveViewIo {
 public:
  Tick now = 1000;
  RecordingSender control;
  std::int16_t openResult = 0;
  int opens = 0;
  int closes = 0;
  bool dataOpen = false;
  Bytes connectPacket;
  std::vector<Post> posts;
  bool mediaPostsFail = false;
  std::atomic<std::int32_t> framesInFlight{0};
  // Nothing takes the posted frames here, so what they were charged would stay held: the queues
  // are unbounded unless a test bounds them.
  std::unique_ptr<QueueBudget> mediaQueue = std::make_unique<QueueBudget>(SIZE_MAX / 2);
  std::unique_ptr<QueueBudget> audioQueue = std::make_unique<QueueBudget>(SIZE_MAX / 2);

  Tick Now() override { return now; }
  void SendPacket(const CSend& packet) override { control.SendPacket(packet); }
  std::int16_t OpenDataLink(const CSend& connect) override {
    ++opens;
    connectPacket.assign(connect.Data(), connect.Data() + connect.Length());
    if (openResult == 0) dataOpen = true;
    return openResult;
  }
  void CloseDataLink() override {
    ++closes;
    dataOpen = false;
  }
  void PostWindow(unsigned m, std::intptr_t w, std::intptr_t l, HeapObjectPtr o) override {
    posts.push_back({"window", m, w, l, std::shared_ptr<HeapObject>(std::move(o))});
  }
  bool PostMedia(unsigned m, std::intptr_t w, std::intptr_t l, HeapObjectPtr o) override {
    if (mediaPostsFail) return false;  // o is freed here
    posts.push_back({"media", m, w, l, std::shared_ptr<HeapObject>(std::move(o))});
    return true;
  }
  bool PostAudio(unsigned m, std::intptr_t w, std::intptr_t l, HeapObjectPtr o) override {
    posts.push_back({"audio", m, w, l, std::shared_ptr<HeapObject>(std::move(o))});
    return true;
  }
  std::atomic<std::int32_t>& FramesInFlight() override { return framesInFlight; }
  QueueBudget& MediaQueue() override { return *mediaQueue; }
  QueueBudget& AudioQueue() override { return *audioQueue; }

  // The posts as "target message w l" lines, frames left out unless asked for.
  std::vector<std::string> PostTexts(bool withFrames = false) const {
    std::vector<std::string> out;
    for (const Post& p : posts) {
      const bool frame = (p.target != "window") && (p.message == media_msg::kVideoFrame || p.message == media_msg::kAudioFrame);
      if (frame && !withFrames) continue;
      out.push_back(frame ? p.target + " " + std::to_string(p.message) + " live " + std::to_string(p.lParam) : p.Text());
    }
    return out;
  }
  void Clear() {
    posts.clear();
    control.Clear();
  }
};

// A session driven by hand on a fake link.
struct DrivenSession {
  FakeLiveViewIo io;
  CRecv_t controlParser;
  CRecv_t dataParser;
  LiveViewSession session;

  explicit DrivenSession(std::int16_t bufferTime = 1) : session(io, Account(), bufferTime) {
    controlParser.SetMaxPayloadLength(kControlLinkPayloadCap);
    dataParser.SetMaxPayloadLength(kDataLinkPayloadCap);
  }
  static LoginCredentials Account() {
    LoginCredentials c;
    c.Set("admin", "pw");
    return c;
  }
  void Control(std::uint16_t command, const Bytes& payload = {}) {
    const std::int16_t taken = Take(controlParser, Packet("MO_O", command, payload), "MO_O");
    ASSERT_EQ(taken, static_cast<std::int16_t>(command));
    session.OnControlPacket(taken, controlParser);
  }
  void Data(std::uint16_t command, const Bytes& payload) {
    session.OnDataReceived(io.now);
    const std::int16_t taken = Take(dataParser, Packet("MO_V", command, payload), "MO_V");
    ASSERT_EQ(taken, static_cast<std::int16_t>(command));
    session.OnDataPacket(taken, dataParser);
  }
  void Message(unsigned message, std::intptr_t w = 0, std::intptr_t l = 0) { session.OnThreadMessage(message, w, l); }
  void LogIn(std::uint8_t privilege = 1) {
    session.Begin();
    Control(MO_CMD_LOGIN_REPLY, Payload().U16(0).Text("CAM1", 13).U32(0x01000000).U32(0).U32(0));
    Control(MO_CMD_LOGIN_RESULT, Payload().U16(0).U8(privilege));
    io.Clear();
  }
  // Starts a stream and answers its start with result 0 and a connection id.
  void StartOn(unsigned startMessage, std::uint16_t replyCommand, std::uint32_t connection = 77) {
    Message(startMessage);
    Control(replyCommand, Payload().U16(0).U32(connection));
  }
  // One loop turn's timers. The camera keeps the control link alive unless told otherwise.
  bool controlAlive = true;
  void Turn() {
    if (controlAlive) session.OnControlReceived(io.now);
    session.StartTurn();
  }
};

inline Bytes VideoFramePayload(std::uint32_t timeStamp, std::uint32_t time, const Bytes& jpeg) {
  return Payload().U32(timeStamp).U32(time).U8(0).U32(static_cast<std::uint32_t>(jpeg.size())).Raw(jpeg);
}

inline Bytes AudioFramePayload(std::uint32_t timeStamp, std::uint32_t serial, const Bytes& adpcm) {
  return Payload().U32(timeStamp).U32(serial).U32(1234567890).U8(0).U32(static_cast<std::uint32_t>(adpcm.size())).Raw(adpcm);
}

// The frames handed over so far: "a<serial>/live" for audio to the media thread, "v<time stamp>/live"
// for video; copies to the audio thread as "A<serial>".
inline std::vector<std::string> Released(const FakeLiveViewIo& io) {
  std::vector<std::string> out;
  for (const Post& p : io.posts) {
    if (p.target == "media" && p.Video()) out.push_back("v" + std::to_string(p.Video()->time_stamp) + "/" + std::to_string(p.lParam));
    if (p.target == "media" && p.Audio()) out.push_back("a" + std::to_string(p.Audio()->serial) + "/" + std::to_string(p.lParam));
    if (p.target == "audio" && p.Audio()) out.push_back("A" + std::to_string(p.Audio()->serial));
  }
  return out;
}

}  // namespace corvane::test
