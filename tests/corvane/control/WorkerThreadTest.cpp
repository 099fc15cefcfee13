// Worker threads: messages handled in order on the worker, heap objects still queued at the end
// freed, posts to an ended worker refused and freed, and a stuck worker not holding up its join
// beyond the bound.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>
#include <vector>

#include "corvane/control/WorkerThread.h"
#include "corvane/core/ControlMessages.h"

namespace corvane::test {
namespace {

std::atomic<int> g_freed{0};

struct CountedPath : PathObject {
  CountedPath() : PathObject("x.avi") {}
  ~CountedPath() override { ++g_freed; }
};

ThreadMessage StartRecording() {
  ThreadMessage m;
  m.message = media_msg::kStartRecording;
  m.wObject = std::make_unique<CountedPath>();
  return m;
}

TEST(WorkerThread, HandlesMessagesInOrderOnItsOwnThread) {
  WorkerThread worker(Receiver::Media);
  std::vector<UINT> seen;
  DWORD handlerThread = 0;
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(worker.Start(THREAD_PRIORITY_HIGHEST, [&](const MSG& msg) {
    handlerThread = GetCurrentThreadId();
    seen.push_back(msg.message);
    WorkerThread::FreeHeapParams(Receiver::Media, msg.message, msg.wParam, msg.lParam);
    if (msg.message == media_msg::kStopRecording) SetEvent(done);
  }));
  ThreadMessage first;
  first.message = media_msg::kVideoStopped;
  EXPECT_TRUE(worker.Post(std::move(first)));
  EXPECT_TRUE(worker.Post(StartRecording()));
  ThreadMessage last;
  last.message = media_msg::kStopRecording;
  EXPECT_TRUE(worker.Post(std::move(last)));
  ASSERT_EQ(WaitForSingleObject(done, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(seen, (std::vector<UINT>{media_msg::kVideoStopped, media_msg::kStartRecording, media_msg::kStopRecording}));
  EXPECT_NE(handlerThread, GetCurrentThreadId());
  EXPECT_TRUE(worker.StopAndJoin());
  CloseHandle(done);
}

TEST(WorkerThread, QueuedHeapObjectsAreFreedWhenItEnds) {
  g_freed = 0;
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  WorkerThread worker(Receiver::Media);
  // The first message holds the worker, so the others stay queued until it quits.
  ASSERT_TRUE(worker.Start(THREAD_PRIORITY_NORMAL, [&](const MSG& msg) {
    WaitForSingleObject(release, 5000);
    WorkerThread::FreeHeapParams(Receiver::Media, msg.message, msg.wParam, msg.lParam);
  }));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(worker.Post(StartRecording()));
  worker.PostQuit();
  SetEvent(release);
  EXPECT_TRUE(worker.StopAndJoin());
  EXPECT_EQ(g_freed, 5);
  // Posting to the ended worker fails and frees what the message carried.
  EXPECT_FALSE(worker.Post(StartRecording()));
  EXPECT_EQ(g_freed, 6);
  CloseHandle(release);
}

TEST(WorkerThread, DefaultHandlerFreesWhatItIsHanded) {
  g_freed = 0;
  WorkerThread worker(Receiver::Media);
  ASSERT_TRUE(worker.Start(THREAD_PRIORITY_NORMAL));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(worker.Post(StartRecording()));
  EXPECT_TRUE(worker.StopAndJoin());
  EXPECT_EQ(g_freed, 3);
}

TEST(WorkerThread, ABodyReadsItsOwnQueueAndWhatItLeavesIsFreed) {
  g_freed = 0;
  WorkerThread worker(Receiver::Media);
  std::atomic<int> turns{0};
  // A body like the search's: it polls its queue between pieces of work and ends at WM_QUIT.
  ASSERT_TRUE(worker.StartBody(THREAD_PRIORITY_NORMAL, [&](WorkerQueue&) {
    MSG msg;
    while (!(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))) {
      ++turns;
      Sleep(5);
    }
  }));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(worker.Post(StartRecording()));  // never taken by the body
  // The body has begun its loop before the stop (on a busy machine the quit could come first).
  for (int waited = 0; turns.load() == 0 && waited < 10000; waited += 5) Sleep(5);
  EXPECT_TRUE(worker.StopAndJoin());
  EXPECT_GT(turns.load(), 0);
  EXPECT_EQ(g_freed, 2);
}

// A body that throws (an allocation failure, or anything else) ends its worker like a quit: the
// process goes on, what was queued is freed, the exit hook runs, later posts are refused.
TEST(WorkerThread, WhatABodyThrowsEndsItsWorkerAndNotTheProcess) {
  const std::function<void()> throws[] = {[] { throw std::bad_alloc(); }, [] { throw 42; }};
  for (const auto& fail : throws) {
    g_freed = 0;
    WorkerThread worker(Receiver::Media);
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> exited{false};
    ASSERT_TRUE(worker.StartBody(
        THREAD_PRIORITY_NORMAL,
        [&](WorkerQueue&) {
          WaitForSingleObject(go, 5000);
          fail();
        },
        [&] { exited = true; }));
    ASSERT_TRUE(worker.Post(StartRecording()));  // never taken by the body
    SetEvent(go);
    EXPECT_TRUE(worker.WaitEnded(5000));
    EXPECT_TRUE(exited);
    EXPECT_EQ(g_freed, 1);
    EXPECT_FALSE(worker.Post(StartRecording()));
    EXPECT_EQ(g_freed, 2);
    EXPECT_TRUE(worker.StopAndJoin());
    CloseHandle(go);
  }
}

TEST(WorkerThread, JoinOfAStuckWorkerIsBounded) {
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  WorkerThread worker(Receiver::Audio);
  ASSERT_TRUE(worker.Start(THREAD_PRIORITY_NORMAL, [&](const MSG&) { WaitForSingleObject(release, 10000); }));
  ThreadMessage stuck;
  stuck.message = audio_msg::kVolume;
  ASSERT_TRUE(worker.Post(std::move(stuck)));
  Sleep(20);
  const ULONGLONG start = GetTickCount64();
  EXPECT_FALSE(worker.StopAndJoin(300));
  const ULONGLONG waited = GetTickCount64() - start;
  EXPECT_GE(waited, 290u);
  EXPECT_LT(waited, 3000u);
  EXPECT_FALSE(worker.IsHeld());
  SetEvent(release);  // lets the abandoned thread finish; it keeps its own state alive
  Sleep(50);
  CloseHandle(release);
}

}  // namespace
}  // namespace corvane::test
