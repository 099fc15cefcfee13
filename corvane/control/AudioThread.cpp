/*
 * Runs the audio engine on WINMM from a single worker thread. Both devices are opened to report by
 * thread message, so returned buffers and requests arrive in one queue and are handled one at a
 * time, which is why the engine needs no lock of its own. A device notice carries the address of a
 * buffer header, which is turned into the index the engine works with. Window reports, talk-back
 * frames and talk stops leave through the shared links. When the queue ends, the devices are
 * closed before the engine is told to quit.
 */
#include "corvane/control/AudioThread.h"

#include <windows.h>
#include <mmsystem.h>

#include <ctime>

#include "corvane/audio/AudioEngine.h"

namespace corvane {

namespace {

// The two waveform devices with two prepared buffers each, opened on the wave mapper's default
// devices in 16-bit mono PCM at 8000 samples a second, reporting to one thread.
class WaveDevices final : public SoundDevices {
 public:
  // The device works on headers and sample memory inside this object, so it must let go of them
  // before they are destroyed.
  ~WaveDevices() override { Close(); }

  // Opens both devices; false (nothing left open) when either cannot be opened.
  bool Open(DWORD threadId) {
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = 8000;
    // For PCM this is the rate times the block size: 8000 * 2, where 2 is one channel of 16 bits.
    format.nAvgBytesPerSec = 16000;
    format.nBlockAlign = 2;
    format.wBitsPerSample = 16;
    format.cbSize = 0;
    if (waveOutOpen(&out_, WAVE_MAPPER, &format, threadId, 0, CALLBACK_THREAD) != MMSYSERR_NOERROR) {
      // Close goes by the handles, so a failed open must leave null.
      out_ = nullptr;
      return false;
    }
    if (waveInOpen(&in_, WAVE_MAPPER, &format, threadId, 0, CALLBACK_THREAD) != MMSYSERR_NOERROR) {
      in_ = nullptr;
      // Both devices or none: the engine takes one pointer for playback and capture together.
      waveOutClose(out_);
      out_ = nullptr;
      return false;
    }
    // Each header is prepared once and reused for every write or capture until Close; WINMM
    // refuses a header that is not prepared.
    for (int i = 0; i < 2; ++i) {
      Prepare(outHeaders_[i], outData_[i], AudioEngine::kPlaybackBufferBytes);
      waveOutPrepareHeader(out_, &outHeaders_[i], sizeof(WAVEHDR));
      Prepare(inHeaders_[i], inData_[i], AudioEngine::kCaptureBufferBytes);
      waveInPrepareHeader(in_, &inHeaders_[i], sizeof(WAVEHDR));
    }
    return true;
  }

  // The reset comes first because a header still queued in the device cannot be unprepared.
  // Nulling the handles makes a second call, such as the destructor's, do nothing.
  void Close() {
    if (out_) {
      waveOutReset(out_);
      for (WAVEHDR& h : outHeaders_) waveOutUnprepareHeader(out_, &h, sizeof h);
      waveOutClose(out_);
      out_ = nullptr;
    }
    if (in_) {
      waveInReset(in_);
      for (WAVEHDR& h : inHeaders_) waveInUnprepareHeader(in_, &h, sizeof h);
      waveInClose(in_);
      in_ = nullptr;
    }
  }

  int PlaybackIndex(LPARAM header) const { return IndexOf(outHeaders_, header); }
  int CaptureIndex(LPARAM header) const { return IndexOf(inHeaders_, header); }
  const WAVEHDR& CaptureHeader(int index) const { return inHeaders_[index]; }

  // SoundDevices
  std::uint8_t* PlaybackBuffer(int index) override { return outData_[index]; }
  void WritePlayback(int index, std::uint32_t bytes) override {
    // The header was prepared for the full 2560 bytes; a shorter last piece must not play old
    // bytes behind it.
    outHeaders_[index].dwBufferLength = bytes;
    waveOutWrite(out_, &outHeaders_[index], sizeof(WAVEHDR));
  }
  void ResetPlayback() override { waveOutReset(out_); }
  void SetPlaybackVolume(std::uint32_t volume) override { waveOutSetVolume(out_, volume); }
  void QueueCapture(int index) override {
    inHeaders_[index].dwBytesRecorded = 0;
    waveInAddBuffer(in_, &inHeaders_[index], sizeof(WAVEHDR));
  }
  void StartCapture() override { waveInStart(in_); }
  void ResetCapture() override { waveInReset(in_); }

 private:
  static void Prepare(WAVEHDR& h, std::uint8_t* data, DWORD bytes) {
    h = WAVEHDR{};
    h.lpData = reinterpret_cast<LPSTR>(data);
    h.dwBufferLength = bytes;
  }
  // Compares addresses only, so a header that is not one of these two gives -1 and is never
  // dereferenced.
  static int IndexOf(const WAVEHDR (&headers)[2], LPARAM header) {
    for (int i = 0; i < 2; ++i)
      if (reinterpret_cast<LPARAM>(&headers[i]) == header) return i;
    return -1;
  }

  HWAVEOUT out_ = nullptr;
  HWAVEIN in_ = nullptr;
  WAVEHDR outHeaders_[2] = {};
  WAVEHDR inHeaders_[2] = {};
  std::uint8_t outData_[2][AudioEngine::kPlaybackBufferBytes] = {};
  std::uint8_t inData_[2][AudioEngine::kCaptureBufferBytes] = {};
};

class ThreadOutputs final : public AudioOutputs {
 public:
  explicit ThreadOutputs(const AudioLinks& links) : links_(links) {}
  void PostWindow(unsigned message, std::intptr_t w, std::intptr_t l) override {
    // The talk-back results and stops that TalkStatus follows: none may be lost to a full queue.
    if (links_.window) links_.window->PostReport(message, w, l);
  }
  void PostTalkFrame(std::unique_ptr<AudioFrame> frame) override {
    // Without a talk target the frame is freed when the parameter goes out of scope.
    if (links_.talk) links_.talk->PostTalkFrame(std::move(frame));
  }
  void StopSessionTalk() override {
    if (links_.talk) links_.talk->PostStopTalk();
  }
  Tick Now() override { return static_cast<Tick>(GetTickCount()); }
  std::uint32_t Clock() override { return static_cast<std::uint32_t>(std::time(nullptr)); }

 private:
  // A reference, so the AudioLinks must outlive this object.
  const AudioLinks& links_;
};

// One message of the audio thread: the sound devices' notices, or a request for the engine.
void HandleAudioMessage(const MSG& msg, bool haveAudio, WaveDevices& devices, AudioEngine& engine) {
  switch (msg.message) {
    case MM_WOM_DONE:
      if (haveAudio) engine.OnPlaybackDone(devices.PlaybackIndex(msg.lParam));
      break;
    case MM_WIM_DATA:
      if (haveAudio) {
        const int index = devices.CaptureIndex(msg.lParam);
        // CaptureHeader indexes its array unchecked, so -1 has to stop here; OnPlaybackDone checks
        // its index itself.
        if (index >= 0) {
          const WAVEHDR& h = devices.CaptureHeader(index);
          engine.OnCaptureData(index, reinterpret_cast<const std::uint8_t*>(h.lpData), h.dwBytesRecorded);
        }
      }
      break;
    default:
      engine.OnMessage(msg.message, static_cast<std::intptr_t>(msg.wParam), static_cast<std::intptr_t>(msg.lParam));
      break;
  }
}

}  // namespace

void AudioThreadProc(WorkerQueue& queue, const AudioLinks& links) {
  // Stays at one address for the whole thread, as the devices keep pointers into it.
  auto devices = std::make_unique<WaveDevices>();
  const bool haveAudio = devices->Open(queue.ThreadId());
  ThreadOutputs outputs(links);
  // links.shared must not be null. Without devices the engine still runs and answers requests.
  AudioEngine engine(haveAudio ? devices.get() : nullptr, outputs, *links.shared);
  MSG msg;
  while (queue.Next(msg)) {
    try {
      HandleAudioMessage(msg, haveAudio, *devices, engine);
    } catch (...) {
      // A failure (memory above all) drops that one message; the thread goes on.
    }
  }
  // OnQuit expects closed devices. Notices that this reset posts are no longer read, as the loop
  // has ended.
  devices->Close();
  engine.OnQuit();
}

}  // namespace corvane
