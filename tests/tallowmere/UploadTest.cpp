// The upload client against a scripted camera web server on loopback: request bytes, answer
// judgement, progress, and the fault rulings (bounded waits, shrinking file, resets, no SIGPIPE).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ScriptedHttpCamera.h"
#include "tallowmere/AccountFields.h"
#include "tallowmere/UploadClient.h"

namespace {

using Script = ScriptedHttpCamera::Script;

// Keeps the reported values in order and counts the redraws separately, so a test can check that
// progress does not fall and that there were as many redraws as values.
class RecordedProgress : public UploadProgress {
 public:
  void setDoubleValue(double v) override { values.push_back(v); }
  void displayIfNeeded() override { ++redraws; }
  std::vector<double> values;
  int redraws = 0;
};

// Owns an unnamed temporary file that the C library removes on closing. The upload borrows the
// stream, so this object has to outlive the uploadFile call.
struct TempFile {
  explicit TempFile(const std::string& bytes) {
    file = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
  }
  ~TempFile() { std::fclose(file); }
  std::FILE* file;
};

// Makes repeatable binary content: with seed 1 the bytes run 1, 132, 7 (263 & 0xFF). As 131 is
// odd, 256 bytes in a row hold each byte value once, NUL, CR and LF included, so code that treated
// the file as text would be caught.
std::string Bytes(std::size_t n, unsigned seed = 1) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed) & 0xFF);
  return s;
}

struct Outcome {
  bool confirmed = false;
  std::vector<std::string> messages;
  RecordedProgress progress;
};

// Connects to the scripted camera and uploads content (announcing size bytes, normally its length).
Outcome Upload(ScriptedHttpCamera& camera, const std::string& content, const std::string& path,
               long long announced = -1, int waitSeconds = 5) {
  Outcome out;
  TempFile f(content);
  int error = 0;
  SocketHandle s = CreateTcpSocket(&error);
  EXPECT_TRUE(s.valid());
  EXPECT_TRUE(ConnectWithBound(s.get(), htonl(INADDR_LOOPBACK), htons(camera.port()), 2));
  UploadHooks hooks;
  hooks.showMessage = [&](const std::string& m) { out.messages.push_back(m); };
  hooks.waitSeconds = waitSeconds;
  // A negative size means the real length. A test that wants a file shorter than announced passes
  // its own figure, such as 5000 for 3000 bytes.
  out.confirmed = uploadFile(s.get(), f.file, announced < 0 ? static_cast<long long>(content.size()) : announced,
                             path, &out.progress, hooks);
  return out;
}

// Both details count: the answer cases show that without the Server line, or without the newline
// after "ok.", the same answer is not confirmed.
const char kOkAnswer[] = "HTTP/1.1 200 OK\r\nServer: camera\r\n\r\nok.\n";
const char kUpgrading[] = "Upgrading... Don't shutdown the power of the camera before it has been searched again !";

}  // namespace

TEST(UploadRequest, ExactBytesForAThousandByteFile) {
  ScriptedHttpCamera camera(Script{ScriptedHttpCamera::Read::WholeRequest, kOkAnswer});
  const std::string file = Bytes(1000);
  const Outcome out = Upload(camera, file, "/upgrade_firmware.cgi?user=admin&pwd=pw");
  EXPECT_TRUE(out.confirmed);
  ASSERT_EQ(out.messages.size(), 1u);
  EXPECT_EQ(out.messages[0], kUpgrading);

  const std::string partHeader =
      "--" "----ipcamera" "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"upgrade.bin\"\r\n"
      "Content-Type: application/x-macbinary\r\n\r\n";
  const std::string trailer = "\r\n--" "----ipcamera" "--\r\n";
  // These sizes feed the Content-Length: 126 + 1000 + 20 = 1146, the figure in the expected
  // header.
  ASSERT_EQ(partHeader.size(), 126u);
  ASSERT_EQ(trailer.size(), 20u);
  const std::string expected =
      "POST /upgrade_firmware.cgi?user=admin&pwd=pw HTTP/1.1\r\nContent-Length: 1146\r\n"
      "Content-Type: multipart/form-data; boundary=----ipcamera\r\n\r\n" +
      partHeader + file + trailer;
  EXPECT_EQ(camera.request(), expected);

  // Progress rises to 100 and every step is drawn at once.
  ASSERT_FALSE(out.progress.values.empty());
  for (std::size_t i = 1; i < out.progress.values.size(); ++i)
    EXPECT_LE(out.progress.values[i - 1], out.progress.values[i]);
  EXPECT_EQ(out.progress.values.back(), 100.0);
  EXPECT_EQ(out.progress.redraws, static_cast<int>(out.progress.values.size()));
}

// 300000 bytes make 292 full chunks of 1024 and a last one of 992, so 293 in all, which is why the
// test can ask for more than 290 steps.
TEST(UploadRequest, LargeFileGoesInChunksWithRisingProgress) {
  ScriptedHttpCamera camera(Script{ScriptedHttpCamera::Read::WholeRequest, kOkAnswer});
  const std::string file = Bytes(300000, 7);
  const Outcome out = Upload(camera, file, "/upgrade_htmls.cgi?user=a&pwd=");
  EXPECT_TRUE(out.confirmed);
  const std::string request = camera.request();
  // Counts back from the end, past the 20-byte trailer, so the length of the headers in front does
  // not matter.
  EXPECT_EQ(request.substr(request.size() - 20 - file.size(), file.size()), file);
  EXPECT_GT(out.progress.values.size(), 290u);  // at least one step per 1024-byte chunk
  EXPECT_EQ(out.progress.values.back(), 100.0);
}

// Needs python3 on the PATH. A failed assert in the script ends it with a non-zero status, which
// std::system passes on to the final check.
TEST(UploadRequest, IndependentMultipartParserReadsTheFile) {
  ScriptedHttpCamera camera(Script{ScriptedHttpCamera::Read::WholeRequest, kOkAnswer});
  const std::string file = Bytes(5000, 3);
  Upload(camera, file, "/upgrade_htmls.cgi?user=admin&pwd=x");
  const std::string request = camera.request();
  const std::string dir = ::testing::TempDir();
  // These streams are temporaries, destroyed at the end of their statement; that flushes and
  // closes the files before Python opens them.
  std::ofstream(dir + "/tallowmere_request.bin", std::ios::binary) << request;
  std::ofstream(dir + "/tallowmere_file.bin", std::ios::binary) << file;
  // Python's own HTTP header and MIME multipart parsers, independent of our code.
  const std::string script =
      "import sys,email.parser,email.policy\n"
      "raw=open(sys.argv[1],'rb').read(); head,body=raw.split(b'\\r\\n\\r\\n',1)\n"
      "lines=head.split(b'\\r\\n'); assert lines[0].startswith(b'POST /upgrade_htmls.cgi?user=admin&pwd=x HTTP/1.1')\n"
      "hdr={k.strip().lower():v.strip() for k,v in (l.split(b':',1) for l in lines[1:])}\n"
      "assert int(hdr[b'content-length'])==len(body), 'length'\n"
      "msg=email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(b'Content-Type: '+hdr[b'content-type']+b'\\r\\n\\r\\n'+body)\n"
      "parts=list(msg.iter_parts()); assert len(parts)==1\n"
      "p=parts[0]; assert p.get_param('name',header='content-disposition')=='file'\n"
      "assert p.get_filename()=='upgrade.bin'; assert p.get_content_type()=='application/x-macbinary'\n"
      "assert p.get_payload(decode=True)==open(sys.argv[2],'rb').read(), 'payload'\n"
      "print('multipart ok')\n";
  std::ofstream(dir + "/tallowmere_check.py") << script;
  const std::string command = "python3 " + dir + "/tallowmere_check.py " + dir + "/tallowmere_request.bin " + dir +
                              "/tallowmere_file.bin";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

// The length stands for a file of 5000000000 bytes plus 146 bytes of framing. It is above 2^32, so
// a value cut to 32 bits would print 705032850 instead.
TEST(UploadRequest, SixtyFourBitContentLength) {
  EXPECT_EQ(UploadRequestHeader("/p", 5000000146LL),
            "POST /p HTTP/1.1\r\nContent-Length: 5000000146\r\nContent-Type: multipart/form-data; "
            "boundary=----ipcamera\r\n\r\n");
}

// A complete answer whose body is not the exact confirmation has that body shown as it stands; the
// percent signs in one case check that it is not used as a format string. An HTTP/1.0 status line
// is not accepted even with the right body.
TEST(UploadAnswer, EachCaseWithItsMessage) {
  struct Case {
    std::string answer;
    bool confirmed;
    std::string message;
  };
  const Case cases[] = {
      {"", false, "Refused by the camera !"},
      {"HTTP/1.1 200 OK", false, "Unknown echo !"},
      {"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic\r\n\r\n", false, "Incorrect user or password !"},
      {kOkAnswer, true, kUpgrading},
      {"HTTP/1.1 200 OK\r\nServer: camera\r\n\r\nok.", false, "ok."},
      {"HTTP/1.1 200 OK\r\nServer: camera\r\n\r\nupgrade 100% %s failed", false, "upgrade 100% %s failed"},
      {"HTTP/1.0 200 OK\r\nServer: camera\r\n\r\nok.\n", false, "Unknown echo !"},
      {"HTTP/1.1 200 OK\r\n\r\nok.\n", false, "Unknown echo !"},  // blank line sought behind the first line
      {"HTTP/1.1 200 OK\r\nServer: camera\r\nok.\n", false, "Unknown echo !"},
      {"HTTP/1.1 302 Found\r\nLocation: /\r\n\r\n", false, "Unknown echo !"},
  };
  for (const Case& c : cases) {
    ScriptedHttpCamera camera(Script{ScriptedHttpCamera::Read::WholeRequest, c.answer});
    const Outcome out = Upload(camera, Bytes(100), "/upgrade_firmware.cgi?user=admin&pwd=");
    EXPECT_EQ(out.confirmed, c.confirmed) << c.answer;
    ASSERT_EQ(out.messages.size(), 1u) << c.answer;
    EXPECT_EQ(out.messages[0], c.message) << c.answer;
  }
}

TEST(UploadAnswer, LongAnswerStopsAtTheBufferAndIsJudged) {
  // 2000 bytes of answer: 1023 are kept, then the full buffer ends the loop.
  std::string answer = "HTTP/1.1 200 OK\r\nServer: camera\r\n\r\n" + std::string(2000, 'x');
  ScriptedHttpCamera camera(Script{ScriptedHttpCamera::Read::WholeRequest, answer, ScriptedHttpCamera::End::Stall});
  const Outcome out = Upload(camera, Bytes(10), "/p", -1, 3);
  ASSERT_EQ(out.messages.size(), 1u);
  // The headers take 35 bytes (17 + 16 + 2), so 988 of the 1023 kept bytes belong to the body, and
  // they become the message.
  EXPECT_EQ(out.messages[0], std::string(1023 - 35, 'x'));
}

// The same empty answer gives "Refused by the camera !" in the answer cases, where the script has
// its default ending. Here the camera stalls, so the wait bound must decide. The 4-second limit
// leaves room above the 1-second wait.
TEST(UploadFaults, SilentCameraTimesOut) {
  ScriptedHttpCamera camera(Script{ScriptedHttpCamera::Read::WholeRequest, "", ScriptedHttpCamera::End::Stall});
  const auto start = std::chrono::steady_clock::now();
  const Outcome out = Upload(camera, Bytes(100), "/p", -1, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_FALSE(out.confirmed);
  ASSERT_EQ(out.messages.size(), 1u);
  EXPECT_EQ(out.messages[0], "Time out !");
}

TEST(UploadFaults, FileShorterThanAnnouncedEndsWithTheFileMessage) {
  ScriptedHttpCamera camera(Script{ScriptedHttpCamera::Read::HeaderOnly, "", ScriptedHttpCamera::End::Stall});
  const Outcome out = Upload(camera, Bytes(3000), "/p", 5000);
  EXPECT_FALSE(out.confirmed);
  ASSERT_EQ(out.messages.size(), 1u);
  EXPECT_EQ(out.messages[0], "Cannot open the file !");
}

// 8 MiB is more than socket buffers usually hold, so sending is still under way when the
// connection breaks. SIGPIPE would by default end the test process, so reaching the checks is
// itself part of the proof.
TEST(UploadFaults, ResetDuringUploadIsASocketErrorWithoutSigpipe) {
  ScriptedHttpCamera camera(Script{ScriptedHttpCamera::Read::HeaderOnly, "", ScriptedHttpCamera::End::Reset});
  const Outcome out = Upload(camera, Bytes(8 * 1024 * 1024), "/p");
  EXPECT_FALSE(out.confirmed);
  ASSERT_EQ(out.messages.size(), 1u);
  EXPECT_EQ(out.messages[0], "Socket Error !");
}

// A descriptor that is no longer open makes poll report it at once, every time: the loop must end
// with the socket message instead of spinning. Run in a child process that the test can stop.
TEST(UploadFaults, InvalidDescriptorEndsTheUpload) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TempFile f(Bytes(10));  // first, so that it cannot take the closed descriptor's number
    const int closed = ::socket(AF_INET, SOCK_STREAM, 0);
    ::close(closed);
    std::vector<std::string> messages;
    UploadHooks hooks;
    hooks.showMessage = [&](const std::string& m) { messages.push_back(m); };
    // Longer than the parent's 10-second limit, so a loop that just waits out its bound counts as
    // stuck too.
    hooks.waitSeconds = 30;
    const bool confirmed = uploadFile(closed, f.file, 10, "/p", nullptr, hooks);
    // The exit status is how the child reports its result. _exit keeps it from going on with the
    // remaining tests and skips the exit handlers and buffered output copied from the parent.
    _exit(!confirmed && messages == std::vector<std::string>{"Socket Error !"} ? 0 : 1);
  }
  int status = 0;
  pid_t done = 0;
  const auto start = std::chrono::steady_clock::now();
  // With WNOHANG, waitpid gives 0 while the child runs, so done is still 0 after the loop only
  // when the 10 seconds ran out.
  while ((done = waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
    usleep(10000);
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the upload loop kept running on a closed descriptor";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "not ended with \"Socket Error !\"";
}

TEST(UploadFaults, ConnectToAClosedPortFails) {
  int port;
  {
    ScriptedHttpCamera gone(Script{ScriptedHttpCamera::Read::Nothing, ""});
    port = gone.port();
  }
  int error = 0;
  SocketHandle s = CreateTcpSocket(&error);
  EXPECT_FALSE(ConnectWithBound(s.get(), htonl(INADDR_LOOPBACK), htons(static_cast<std::uint16_t>(port)), 2));
}

TEST(UploadFaults, ConnectIsBoundedWhenNoAnswerComes) {
  // A listener whose accept queue is full drops further SYNs: the connect would hang for minutes.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so the port is 0 and bind lets the system choose a free one; getsockname reads it back
  // below.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  socklen_t len = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  // Holds the handles until the test ends, so these connections go on occupying the queue during
  // the timed connect.
  std::vector<SocketHandle> fillers;
  for (int i = 0; i < 4; ++i) {
    int e = 0;
    fillers.emplace_back(CreateTcpSocket(&e));
    // A bound of 0 starts the connect without waiting, and its result does not matter. Address and
    // port come from the sockaddr, already in network byte order.
    ConnectWithBound(fillers.back().get(), a.sin_addr.s_addr, a.sin_port, 0);
  }
  int e = 0;
  SocketHandle s = CreateTcpSocket(&e);
  const auto start = std::chrono::steady_clock::now();
  const bool connected = ConnectWithBound(s.get(), a.sin_addr.s_addr, a.sin_port, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_FALSE(connected);
  ::close(listener);
}

TEST(AccountFields, TruncationAndQueryEncoding) {
  // The limit is 12 bytes, not characters, and a character that would cross it is dropped whole:
  // 11 letters plus a two-byte one make 13 bytes, so 11 remain. Three four-byte characters fill
  // the 12 exactly.
  EXPECT_EQ(TruncateUtf8("abcdefghijklmno"), "abcdefghijkl");
  EXPECT_EQ(TruncateUtf8("abcdefghijk\xC3\xA9"), "abcdefghijk");
  EXPECT_EQ(TruncateUtf8("abcdefghij\xE6\x91\x84"), "abcdefghij");
  EXPECT_EQ(TruncateUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
  EXPECT_EQ(EncodeQueryValue("Admin09"), "Admin09");
  EXPECT_EQ(EncodeQueryValue("a&b=c d%"), "a%26b%3Dc%20d%25");
  // Stricter than URLs require: the marks "-_.~" are escaped too, not just the characters with a
  // meaning in a query.
  EXPECT_EQ(EncodeQueryValue("\xC3\xA9-_.~"), "%C3%A9%2D%5F%2E%7E");
  // A line break or DEL gives no value at all; a raw line break would end the request line early.
  // Empty text is different: it yields an empty value.
  EXPECT_FALSE(EncodeQueryValue("a\r\nb"));
  EXPECT_FALSE(EncodeQueryValue(std::string("a\x7F")));
  EXPECT_EQ(EncodeQueryValue(""), "");
}
