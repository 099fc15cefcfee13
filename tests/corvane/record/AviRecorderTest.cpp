// A recording's parts: names, what closes a part, time stamps turned into positions (empty
// entries for video, silence for audio), the size limits, and files that are never overwritten.
#include <gtest/gtest.h>

#include <algorithm>

#include "corvane/record/AviRecorder.h"
#include "tests/corvane/record/RecordTestSupport.h"

namespace corvane::test {
namespace {

using Result = AviRecorder::Result;

Bytes Picture(std::size_t size, std::uint8_t fill) { return Bytes(size, fill); }

TEST(RecordNames, OnlyARealExtensionIsStrippedAndEmptyNamesAreRefused) {
  const struct {
    const char* path;
    bool accepted;
    const char* base;
  } cases[] = {
      {"C:\\rec\\cam.avi", true, "C:\\rec\\cam"},
      {"C:\\rec\\cam.Avi", true, "C:\\rec\\cam"},
      {"C:\\rec\\cam.mpeg", true, "C:\\rec\\cam"},    // any extension, not four characters
      {"C:\\rec\\cam", true, "C:\\rec\\cam"},         // no extension: nothing lost
      {"C:\\rec.d\\cam", true, "C:\\rec.d\\cam"},     // a dot in a folder is no extension
      {"C:\\rec\\cam.1.avi", true, "C:\\rec\\cam.1"},
      {"/tmp/x.y/cam", true, "/tmp/x.y/cam"},
      {"cam.avi", true, "cam"},
      {"", false, ""},
      {".avi", false, ""},
      {"C:\\rec\\.avi", false, ""},
      {"C:\\rec\\", false, ""},
      {"C:", false, ""},
  };
  for (const auto& c : cases) {
    std::string base;
    EXPECT_EQ(RecordBaseName(c.path, base), c.accepted) << c.path;
    if (c.accepted) {
      EXPECT_EQ(base, c.base) << c.path;
    }
  }
  EXPECT_EQ(PartFileName("C:\\rec\\cam", 0), "C:\\rec\\cam.Avi");
  EXPECT_EQ(PartFileName("C:\\rec\\cam", 1), "C:\\rec\\cam_1.Avi");
  EXPECT_EQ(PartFileName("C:\\rec\\cam", 12), "C:\\rec\\cam_12.Avi");
  MemoryFiles files;
  AviRecorder recorder(files);
  EXPECT_FALSE(recorder.Start("C:\\rec\\.avi"));
  EXPECT_FALSE(recorder.Running());
}

TEST(Recorder, PartsFollowSizeChangesStreamChangesAndTimeJumps) {
  MemoryFiles files;
  AviRecorder recorder(files);
  ASSERT_TRUE(recorder.Start("C:\\rec\\cam.avi"));
  const Bytes a = Picture(301, 0xA1), b = Picture(200, 0xB2);
  const Bytes pcm(640, 0x05);
  // cam.Avi: audio only.
  EXPECT_EQ(recorder.WriteAudio(pcm.data(), pcm.size(), 1000), Result::Written);
  EXPECT_EQ(recorder.WriteAudio(pcm.data(), pcm.size(), 1004), Result::Written);
  recorder.ClosePart();  // video started: the next frame opens a part for both streams
  // cam_1.Avi: video first, 150 units after the file's start is its start position.
  EXPECT_EQ(recorder.WriteAudio(pcm.data(), pcm.size(), 1008), Result::Written);
  EXPECT_EQ(recorder.WriteVideo(a.data(), a.size(), 1158, 320, 240), Result::Written);
  EXPECT_EQ(recorder.WriteVideo(a.data(), a.size(), 1162, 320, 240), Result::Written);
  EXPECT_EQ(recorder.WriteVideo(a.data(), a.size(), 1162, 320, 240), Result::Written);  // same time: next entry
  // A new picture size: cam_2.
  EXPECT_EQ(recorder.WriteVideo(b.data(), b.size(), 1166, 640, 480), Result::Written);
  // Video time jumps back: cam_3. Then forward by exactly 10 s: the same file; by more: cam_4.
  EXPECT_EQ(recorder.WriteVideo(b.data(), b.size(), 500, 640, 480), Result::Written);
  EXPECT_EQ(recorder.WriteVideo(b.data(), b.size(), 1500, 640, 480), Result::Written);
  EXPECT_EQ(recorder.WriteVideo(b.data(), b.size(), 2501, 640, 480), Result::Written);
  // Audio time jumps back in cam_4, which it joins first: cam_5.
  EXPECT_EQ(recorder.WriteAudio(pcm.data(), pcm.size(), 2600), Result::Written);
  EXPECT_EQ(recorder.WriteAudio(pcm.data(), pcm.size(), 2000), Result::Written);
  recorder.End();
  EXPECT_FALSE(recorder.Running());
  ASSERT_EQ(files.created,
            (std::vector<std::string>{"C:\\rec\\cam.Avi", "C:\\rec\\cam_1.Avi", "C:\\rec\\cam_2.Avi",
                                      "C:\\rec\\cam_3.Avi", "C:\\rec\\cam_4.Avi", "C:\\rec\\cam_5.Avi"}));
  const AviInfo part0 = ReadAvi(files.files["C:\\rec\\cam.Avi"]);
  ASSERT_TRUE(part0.ok);
  ASSERT_EQ(part0.streams.size(), 1u);
  EXPECT_EQ(part0.streams[0].type, "auds");
  EXPECT_EQ(part0.streams[0].length, 640u);

  const AviInfo part1 = ReadAvi(files.files["C:\\rec\\cam_1.Avi"]);
  ASSERT_TRUE(part1.ok);
  ASSERT_EQ(part1.streams.size(), 2u);
  EXPECT_EQ(part1.streams[0].type, "auds");  // the first to arrive is stream 0
  EXPECT_EQ(part1.streams[1].type, "vids");
  EXPECT_EQ(part1.streams[1].start, 150u);
  EXPECT_EQ(part1.streams[1].length, 6u);  // 150, three empty entries, 154, 155
  EXPECT_EQ(part1.streams[1].width, 320);
  EXPECT_EQ(part1.Samples("01dc").size(), 3u);

  const AviInfo part2 = ReadAvi(files.files["C:\\rec\\cam_2.Avi"]);
  ASSERT_EQ(part2.streams.size(), 1u);
  EXPECT_EQ(part2.streams[0].width, 640);
  EXPECT_EQ(part2.streams[0].length, 1u);

  const AviInfo part3 = ReadAvi(files.files["C:\\rec\\cam_3.Avi"]);
  EXPECT_EQ(part3.streams[0].length, 1001u);  // 500 and 1500: 999 empty entries between
  EXPECT_EQ(part3.Samples("00dc").size(), 2u);

  const AviInfo part4 = ReadAvi(files.files["C:\\rec\\cam_4.Avi"]);
  ASSERT_EQ(part4.streams.size(), 2u);
  EXPECT_EQ(part4.streams[1].type, "auds");
  EXPECT_EQ(part4.streams[1].start, 99u * 80);  // 99 units after the part's start
  const AviInfo part5 = ReadAvi(files.files["C:\\rec\\cam_5.Avi"]);
  ASSERT_EQ(part5.streams.size(), 1u);
  EXPECT_EQ(part5.streams[0].length, 320u);
}

TEST(Recorder, AudioKeepsInStepWithTheTimeStamps) {
  const struct {
    const char* name;
    std::vector<std::uint32_t> stamps;
    std::uint32_t samples;  // the stream's length
    std::vector<std::size_t> chunkBytes;
  } cases[] = {
      {"40-ms frames 4 units apart: back to back", {100, 104, 108}, 960, {640, 640, 640}},
      {"10 units after the previous: 480 samples of silence first", {100, 110}, 1120, {640, 960 + 640}},
      {"closer than their time stamps: written one after the other", {100, 101, 102}, 960, {640, 640, 640}},
      {"a gap of exactly 10 s is silence", {100, 1100}, 80000 + 320, {640, 2 * (80000 - 320) + 640}},
  };
  for (const auto& c : cases) {
    MemoryFiles files;
    AviRecorder recorder(files);
    ASSERT_TRUE(recorder.Start("cam.avi"));
    Bytes pcm(640);
    for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<std::uint8_t>(i | 1);
    for (std::uint32_t t : c.stamps) ASSERT_EQ(recorder.WriteAudio(pcm.data(), pcm.size(), t), Result::Written);
    recorder.End();
    ASSERT_EQ(files.created.size(), 1u) << c.name;
    const AviInfo info = ReadAvi(files.files["cam.Avi"]);
    ASSERT_TRUE(info.ok) << c.name;
    EXPECT_EQ(info.streams[0].length, c.samples) << c.name;
    const std::vector<Bytes> chunks = info.Samples("00wb");
    ASSERT_EQ(chunks.size(), c.chunkBytes.size()) << c.name;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      EXPECT_EQ(chunks[i].size(), c.chunkBytes[i]) << c.name;
      // Silence first, then the frame's own samples.
      const std::size_t silence = chunks[i].size() - pcm.size();
      for (std::size_t k = 0; k < silence; ++k) ASSERT_EQ(chunks[i][k], 0) << c.name;
      EXPECT_EQ(Bytes(chunks[i].begin() + static_cast<std::ptrdiff_t>(silence), chunks[i].end()), pcm) << c.name;
    }
  }
}

TEST(Recorder, PartsRollOverAtTheDataSizeAndBeforeTheFileLimit) {
  {
    // More than 5000 data bytes close the part before the next picture.
    MemoryFiles files;
    RecordLimits limits;
    limits.partBytes = 5000;
    AviRecorder recorder(files, limits);
    ASSERT_TRUE(recorder.Start("cam.avi"));
    const Bytes picture = Picture(2000, 0x77);
    for (std::uint32_t i = 0; i < 7; ++i)
      ASSERT_EQ(recorder.WriteVideo(picture.data(), picture.size(), 4 * i, 64, 48), Result::Written);
    recorder.End();
    ASSERT_EQ(files.created, (std::vector<std::string>{"cam.Avi", "cam_1.Avi", "cam_2.Avi"}));
    EXPECT_EQ(ReadAvi(files.files["cam.Avi"]).Samples("00dc").size(), 3u);
    EXPECT_EQ(ReadAvi(files.files["cam_1.Avi"]).Samples("00dc").size(), 3u);
    EXPECT_EQ(ReadAvi(files.files["cam_2.Avi"]).Samples("00dc").size(), 1u);
  }
  {
    // No file passes its limit, index included, whatever the mix of pictures, gaps and audio.
    MemoryFiles files;
    RecordLimits limits;
    limits.fileBytes = 12000;
    AviRecorder recorder(files, limits);
    ASSERT_TRUE(recorder.Start("cam.avi"));
    const Bytes picture = Picture(1501, 0x77);
    const Bytes pcm(320, 1);
    int pictures = 0;
    for (std::uint32_t t = 0; t < 400; t += 4) {
      ASSERT_EQ(recorder.WriteVideo(picture.data(), picture.size(), t, 64, 48), Result::Written);
      ASSERT_EQ(recorder.WriteAudio(pcm.data(), pcm.size(), t), Result::Written);
      ++pictures;
    }
    // A picture that no part can hold is not written; the recording goes on.
    const Bytes huge = Picture(20000, 0x11);
    EXPECT_EQ(recorder.WriteVideo(huge.data(), huge.size(), 404, 64, 48), Result::NotWritten);
    EXPECT_TRUE(recorder.Running());
    recorder.End();
    EXPECT_GT(files.created.size(), 10u);
    int recorded = 0;
    for (const auto& [name, bytes] : files.files) {
      EXPECT_LE(bytes.size(), limits.fileBytes) << name;
      const AviInfo info = ReadAvi(bytes);
      ASSERT_TRUE(info.ok) << name;
      for (std::size_t i = 0; i < info.streams.size(); ++i)
        if (info.streams[i].type == "vids") recorded += static_cast<int>(info.Samples("0" + std::to_string(i) + "dc").size());
    }
    EXPECT_EQ(recorded, pictures);
  }
}

// Audio whose time stamps leap more than 10 s ahead starts a new part instead of writing the gap
// as silence; the new part's audio starts at its own beginning.
TEST(Recorder, AudioLeapingAheadStartsANewPartWithoutSilence) {
  MemoryFiles files;
  AviRecorder recorder(files);
  ASSERT_TRUE(recorder.Start("cam.avi"));
  const Bytes pcm(640, 0x33);
  ASSERT_EQ(recorder.WriteAudio(pcm.data(), pcm.size(), 100), Result::Written);
  ASSERT_EQ(recorder.WriteAudio(pcm.data(), pcm.size(), 1101), Result::Written);  // 10.01 s later
  ASSERT_EQ(recorder.WriteAudio(pcm.data(), pcm.size(), 0xFFFFFFF0u), Result::Written);  // days ahead
  recorder.End();
  ASSERT_EQ(files.created, (std::vector<std::string>{"cam.Avi", "cam_1.Avi", "cam_2.Avi"}));
  for (const std::string& name : files.created) {
    const AviInfo info = ReadAvi(files.files[name]);
    ASSERT_TRUE(info.ok) << name;
    ASSERT_EQ(info.streams.size(), 1u) << name;
    EXPECT_EQ(info.streams[0].start, 0u) << name;
    EXPECT_EQ(info.streams[0].length, 320u) << name;
    EXPECT_EQ(info.Samples("00wb"), std::vector<Bytes>{pcm}) << name;
  }
}

// A camera whose clock jumps while audio holds the jitter buffer: the session takes a new audio
// base at the jump, so the media thread gets the frames ordered by camera time plus the buffer's
// lead of video (30 units): the first frames of the new time come before the last video frames
// of the old. Every frame is written, each jump starts one new part at its first frame, and no
// part starts with an empty stretch of timeline.
TEST(Recorder, ClockJumpsStartOnePartEachAndLoseNoFrame) {
  const struct {
    const char* name;
    std::int64_t jump;  // added to the camera's time stamps at each jump, 10-ms units
  } cases[] = {{"back 20 s", -2000}, {"ahead 700 s", 70000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    struct Sample {
      std::int64_t key;
      bool video;
      std::uint32_t timeStamp;
    };
    std::vector<Sample> order;
    const std::int64_t every = 2000, length = 6000, base = 1000000;
    for (std::int64_t t = 0; t < length; t += 4) {
      const auto stamp = static_cast<std::uint32_t>(base + t + (t / every) * c.jump);
      order.push_back({t, false, stamp});
      order.push_back({t + 30, true, stamp});
    }
    std::stable_sort(order.begin(), order.end(), [](const Sample& a, const Sample& b) { return a.key < b.key; });
    MemoryFiles files;
    AviRecorder recorder(files);
    ASSERT_TRUE(recorder.Start("cam.avi"));
    const Bytes pcm(640, 0x11);  // 40 ms, as the camera's time stamps step
    std::size_t pictures = 0;
    for (const Sample& sample : order) {
      if (sample.video) {
        const Bytes jpeg = Picture(100, static_cast<std::uint8_t>(pictures++));
        ASSERT_EQ(recorder.WriteVideo(jpeg.data(), jpeg.size(), sample.timeStamp, 64, 48), Result::Written);
      } else {
        ASSERT_EQ(recorder.WriteAudio(pcm.data(), pcm.size(), sample.timeStamp), Result::Written);
      }
    }
    recorder.End();
    EXPECT_EQ(files.created.size(), 3u);  // the first part and one for each jump
    std::size_t recorded = 0;
    std::size_t samples = 0;
    for (const std::string& name : files.created) {
      const AviInfo info = ReadAvi(files.files[name]);
      ASSERT_TRUE(info.ok) << name;
      ASSERT_EQ(info.streams.size(), 2u) << name;
      for (std::size_t i = 0; i < 2; ++i) {
        const AviStreamInfo& stream = info.streams[i];
        const std::string id = "0" + std::to_string(i) + (stream.type == "vids" ? "dc" : "wb");
        const std::size_t n = info.Samples(id).size();
        if (stream.type == "vids") {
          recorded += n;
          EXPECT_GT(n, 400u) << name;              // no part of a few frames
          EXPECT_LE(stream.start, 40u) << name;    // 0.4 s at most before the first picture
          EXPECT_LE(stream.length, 4 * n + 40) << name;  // 4 units a picture: no stretch of empty entries
        } else {
          samples += n * 320;
          EXPECT_LE(stream.start, 40u * 80) << name;
        }
      }
    }
    EXPECT_EQ(recorded, pictures);
    EXPECT_EQ(samples, order.size() / 2 * 320);
  }
}

// A camera whose time stamps step forward by just under the largest jump makes each picture
// a thousand index entries (the skipped positions): the part closes before its index held in
// memory passes the bound, and the next part begins at the picture that did not fit.
TEST(Recorder, APartClosesBeforeItsIndexPassesItsBound) {
  MemoryFiles files;
  AviRecorder recorder(files);
  ASSERT_TRUE(recorder.Start("cam.avi"));
  const Bytes jpeg = Picture(64, 0x42);
  const std::uint32_t step = RecordLimits{}.largestJump - 1;
  const std::uint32_t sent = kAviIndexEntries / step + 40;
  for (std::uint32_t i = 0; i < sent; ++i)
    ASSERT_EQ(recorder.WriteVideo(jpeg.data(), jpeg.size(), i * step, 64, 48), Result::Written) << i;
  recorder.End();
  ASSERT_EQ(files.created, (std::vector<std::string>{"cam.Avi", "cam_1.Avi"}));
  std::size_t recorded = 0;
  for (const std::string& name : files.created) {
    const AviInfo info = ReadAvi(files.files[name]);
    ASSERT_TRUE(info.ok) << name;
    EXPECT_LE(info.index.size(), kAviIndexEntries) << name;
    EXPECT_EQ(info.streams[0].start, 0u) << name;
    recorded += info.Samples("00dc").size();
  }
  EXPECT_EQ(recorded, sent);
}

TEST(Recorder, ExistingFilesAreSkippedAndFailuresEndTheRecording) {
  MemoryFiles files;
  files.taken = {"cam.Avi", "cam_2.Avi"};
  RecordLimits limits;
  limits.partBytes = 100;
  AviRecorder recorder(files, limits);
  ASSERT_TRUE(recorder.Start("cam.avi"));
  const Bytes picture = Picture(200, 0x55);
  EXPECT_EQ(recorder.WriteVideo(picture.data(), picture.size(), 0, 64, 48), Result::Written);
  EXPECT_EQ(recorder.WriteVideo(picture.data(), picture.size(), 4, 64, 48), Result::Written);
  EXPECT_EQ(files.created, (std::vector<std::string>{"cam_1.Avi", "cam_3.Avi"}));
  // A part that cannot be created ends the recording.
  files.refused = {"cam_4.Avi"};
  EXPECT_EQ(recorder.WriteVideo(picture.data(), picture.size(), 8, 64, 48), Result::FileError);
  EXPECT_FALSE(recorder.Running());
  EXPECT_EQ(recorder.WriteVideo(picture.data(), picture.size(), 12, 64, 48), Result::NotWritten);
  // A new recording over the same path numbers its parts from the start again.
  files.refused.clear();
  ASSERT_TRUE(recorder.Start("cam.avi"));
  EXPECT_EQ(recorder.WriteVideo(picture.data(), picture.size(), 0, 64, 48), Result::Written);
  EXPECT_EQ(files.created.back(), "cam_4.Avi");  // cam.Avi to cam_3.Avi exist
}

// A part whose close fails with an exception still ends the recording: nothing more is written
// into it, and a new recording can start.
TEST(Recorder, ARecordingWhosePartCloseThrowsHasStillEnded) {
  MemoryFiles files;
  AviRecorder recorder(files);
  ASSERT_TRUE(recorder.Start("cam.avi"));
  const Bytes picture = Picture(200, 0x55);
  ASSERT_EQ(recorder.WriteVideo(picture.data(), picture.size(), 0, 64, 48), Result::Written);
  files.closeThrows = true;
  EXPECT_THROW(recorder.End(), std::bad_alloc);
  EXPECT_FALSE(recorder.Running());
  EXPECT_FALSE(recorder.HasOpenPart());
  const std::size_t written = files.files["cam.Avi"].size();
  EXPECT_EQ(recorder.WriteVideo(picture.data(), picture.size(), 4, 64, 48), Result::NotWritten);
  EXPECT_EQ(files.files["cam.Avi"].size(), written);
  files.closeThrows = false;
  ASSERT_TRUE(recorder.Start("cam.avi"));
  EXPECT_EQ(recorder.WriteVideo(picture.data(), picture.size(), 0, 64, 48), Result::Written);
  EXPECT_EQ(files.created.back(), "cam_1.Avi");
}

TEST(DiskFiles, AreOnlyEverCreatedNew) {
  const std::string dir = ScratchFolder("disk");
  DiskFileCreator disk;
  std::unique_ptr<OutputFile> file;
  ASSERT_EQ(disk.CreateNew(dir + "a.Avi", file), CreateResult::Created);
  const char text[] = "written";
  ASSERT_TRUE(file->WriteAt(3, text, 7));
  ASSERT_TRUE(file->WriteAt(0, "abc", 3));
  ASSERT_TRUE(file->Close());
  EXPECT_EQ(ReadWholeFile(dir + "a.Avi"), (Bytes{'a', 'b', 'c', 'w', 'r', 'i', 't', 't', 'e', 'n'}));
  // An existing file is neither opened nor changed.
  EXPECT_EQ(disk.CreateNew(dir + "a.Avi", file), CreateResult::Exists);
  EXPECT_FALSE(file);
  EXPECT_EQ(ReadWholeFile(dir + "a.Avi").size(), 10u);
  EXPECT_EQ(disk.CreateNew(dir + "missing" + dir.back() + "b.Avi", file), CreateResult::Failed);
  EXPECT_EQ(disk.CreateNew("", file), CreateResult::Failed);
#ifdef _WIN32
  EXPECT_NE(disk.CreateNew("NUL", file), CreateResult::Created);  // a device, not a new file
#else
  EXPECT_NE(disk.CreateNew("/dev/null", file), CreateResult::Created);
#endif
}

#ifndef _WIN32
TEST(Recorder, PartsOnDiskNamedAndReadByFfprobe) {
  if (std::system("ffprobe -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffprobe not installed";
  const std::string dir = ScratchFolder("parts");
  DiskFileCreator disk;
  AviRecorder recorder(disk);
  ASSERT_TRUE(recorder.Start(dir + "cam.avi"));
  // A change of resolution starts a new part at the first picture of the new size.
  const int sizes[3][2] = {{320, 240}, {176, 144}, {320, 240}};
  std::uint32_t t = 0;
  for (const auto& size : sizes)
    for (int i = 0; i < 10; ++i, t += 4) {
      const Bytes jpeg = CameraJpeg(size[0], size[1], i);
      ASSERT_EQ(recorder.WriteVideo(jpeg.data(), jpeg.size(), t, size[0], size[1]), Result::Written);
    }
  recorder.End();
  const char* names[] = {"cam.Avi", "cam_1.Avi", "cam_2.Avi"};
  for (int p = 0; p < 3; ++p) {
    const std::string file = dir + names[p];
    EXPECT_EQ(Probe(file, "v:0", "stream=width,height"), std::to_string(sizes[p][0]) + "\n" + std::to_string(sizes[p][1]))
        << file;
    EXPECT_EQ(Probe(file, "v:0", "stream=nb_read_packets", true), "10") << file;
  }
  // A recording over the same path leaves the earlier files as they were.
  const Bytes before = ReadWholeFile(dir + "cam.Avi");
  ASSERT_TRUE(recorder.Start(dir + "cam.avi"));
  const Bytes jpeg = CameraJpeg(64, 48, 0);
  ASSERT_EQ(recorder.WriteVideo(jpeg.data(), jpeg.size(), 0, 64, 48), Result::Written);
  recorder.End();
  EXPECT_EQ(ReadWholeFile(dir + "cam.Avi"), before);
  EXPECT_EQ(Probe(dir + "cam_3.Avi", "v:0", "stream=width,height"), "64\n48");
}
#endif

}  // namespace
}  // namespace corvane::test
