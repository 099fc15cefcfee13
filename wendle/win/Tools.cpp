/*
 * Wraps Win32 for folder work, program paths, HTTP GET and GUID text. Win32FolderOps supplies the
 * primitive file-system steps, and TTools hands a fresh instance to the shared ForceDirsWith and
 * DeleteFolderWith, which decide their order. Deletions and attribute changes return no result to
 * that shared code. HttpGet stands apart: it opens session, connection and request in turn and
 * reads the reply into one bounded buffer.
 */
#include "wendle/win/Tools.h"

#include <objbase.h>
#include <wininet.h>

#include "wendle/base/Base64.h"
#include "wendle/base/FileNames.h"
#include "wendle/base/SplitString.h"

namespace wendle {

// ---- folders ----

bool Win32FolderOps::FolderExists(const std::string& path) {
  const DWORD attr = GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set and would pass the directory test, so it is ruled
  // out first.
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool Win32FolderOps::IsLink(const std::string& path) {
  // GetFileAttributes reports on the link itself, not its target, which is what lets a link be
  // recognised.
  const DWORD attr = GetFileAttributesA(path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool Win32FolderOps::CreateFolder(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) != 0; }

std::vector<FolderEntry> Win32FolderOps::List(const std::string& folder) {
  std::vector<FolderEntry> out;
  WIN32_FIND_DATAA data;
  // `folder` has to end with a separator: "C:\A\" searches "C:\A\*.*", while "C:\A" would search
  // "C:\A*.*" beside it. Win32 matches names without a dot too.
  HANDLE find = FindFirstFileA((folder + "*.*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return out;
  do {
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    FolderEntry e;
    e.name = name;
    e.is_folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    e.is_link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    e.read_only = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    out.push_back(e);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return out;
}

// Writes the whole attribute set, so hidden and system go along with read-only.
void Win32FolderOps::ClearReadOnly(const std::string& path) { SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_ARCHIVE); }
void Win32FolderOps::RemoveFile(const std::string& path) { ::DeleteFileA(path.c_str()); }
void Win32FolderOps::RemoveFolder(const std::string& path) { RemoveDirectoryA(path.c_str()); }
void Win32FolderOps::RemoveLink(const std::string& path, bool to_folder) {
  // RemoveDirectory on a junction or directory link removes the link itself, not its target's content.
  if (to_folder) {
    RemoveDirectoryA(path.c_str());
  } else {
    ::DeleteFileA(path.c_str());
  }
}

std::string TTools::GetTempDir() {
  char buf[520] = {};
  const DWORD n = GetTempPathA(sizeof(buf), buf);
  // When the buffer is too small the call returns the size it needs, so n >= 520 counts as
  // failure, like 0, and gives an empty string.
  return n > 0 && n < sizeof(buf) ? std::string(buf, n) : std::string();
}

bool TTools::ForceDirs(const std::string& path) {
  Win32FolderOps ops;
  return ForceDirsWith(ops, path);
}

void TTools::SplitString(const std::string& text, const std::string& separator, std::vector<std::string>& list) {
  wendle::SplitString(text, separator, list);
}

bool TTools::DeleteFolder(const std::string& path, bool remove_folder) {
  Win32FolderOps ops;
  return DeleteFolderWith(ops, path, remove_folder);
}

std::string TTools::ModulePath() {
  char buf[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
  return std::string(buf, n);
}

std::string TTools::AppPath() { return ExtractFilePath(ModulePath()); }

// ---- HTTP GET ----

namespace {
// Closes its handle on every return path. In HttpGet the handles are declared parent first, so
// destruction closes request, then connection, then session.
struct InternetHandle {
  HINTERNET h = nullptr;
  ~InternetHandle() {
    if (h) InternetCloseHandle(h);
  }
};
}  // namespace

bool TTools::HttpGet(const std::string& url, std::string& result, DWORD timeout_ms, const std::string& user,
                     const std::string& password) {
  // Cleared first, so a false return leaves no text of an earlier call.
  result.clear();
  InternetHandle session;
  session.h = InternetOpenA("MyIP", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (!session.h) return false;
  InternetSetOptionA(session.h, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout_ms, sizeof(timeout_ms));
  InternetSetOptionA(session.h, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout_ms, sizeof(timeout_ms));
  InternetSetOptionA(session.h, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, &timeout_ms, sizeof(timeout_ms));
  std::string header;
  // One non-empty value is enough to send the header; user "a" and password "b" encode "a:b" as
  // "YTpi".
  if (!user.empty() || !password.empty()) header = "Authorization: Basic " + EncodeBase64(user + ":" + password) + "\r\n";
  // The URL is opened as connection + request (what InternetOpenUrl does for HTTP) so that the time-outs
  // can be set on the request handle itself: not every WinInet passes the session's values down.
  InternetHandle connection, request;
  // InternetCrackUrl copies the parts into these buffers; a part that does not fit makes it fail,
  // and the URL goes to InternetOpenUrl below.
  char host[256] = {}, path[2048] = {}, extra[2048] = {};
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof(parts);
  parts.lpszHostName = host;
  parts.dwHostNameLength = sizeof(host);
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = sizeof(path);
  parts.lpszExtraInfo = extra;
  parts.dwExtraInfoLength = sizeof(extra);
  const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_TRANSFER_BINARY;
  if (InternetCrackUrlA(url.c_str(), 0, 0, &parts) &&
      (parts.nScheme == INTERNET_SCHEME_HTTP || parts.nScheme == INTERNET_SCHEME_HTTPS)) {
    connection.h = InternetConnectA(session.h, host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    if (!connection.h) return false;
    // A URL without a path asks for "/"; path "/a" with the extra part "?x=1" asks for "/a?x=1".
    const std::string object = std::string(path[0] ? path : "/") + extra;
    request.h = HttpOpenRequestA(connection.h, "GET", object.c_str(), nullptr, nullptr, nullptr,
                                 flags | (parts.nScheme == INTERNET_SCHEME_HTTPS ? INTERNET_FLAG_SECURE : 0), 0);
    if (!request.h) return false;
    InternetSetOptionA(request.h, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout_ms, sizeof(timeout_ms));
    InternetSetOptionA(request.h, INTERNET_OPTION_SEND_TIMEOUT, &timeout_ms, sizeof(timeout_ms));
    InternetSetOptionA(request.h, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout_ms, sizeof(timeout_ms));
    if (!HttpSendRequestA(request.h, header.empty() ? nullptr : header.c_str(),
                          header.empty() ? 0 : static_cast<DWORD>(header.size()), nullptr, 0)) {
      return false;
    }
  } else {
    request.h = InternetOpenUrlA(session.h, url.c_str(), header.empty() ? nullptr : header.c_str(),
                                 header.empty() ? 0 : static_cast<DWORD>(header.size()), flags, 0);
    if (!request.h) return false;
  }
  // Read until the peer closes (a read of 0 bytes), the limit, or an error such as the time-out: a reply
  // that arrives in several TCP segments is read whole.
  std::string answer(kHttpGetLimit, '\0');
  size_t total = 0;
  while (total < kHttpGetLimit) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(kHttpGetLimit - total);
    // After a first read of 1460 bytes the next one writes at offset 1460 with room for 510540, so
    // reads never pass the end of the buffer.
    if (!InternetReadFile(request.h, &answer[total], want, &got) || got == 0) break;
    total += got;
  }
  // An error after some bytes still counts as success with what arrived.
  if (total == 0) return false;
  answer.resize(total);
  const size_t nul = answer.find('\0');
  // A reply starting with a NUL gives true with an empty result.
  result = nul == std::string::npos ? answer : answer.substr(0, nul);
  return true;
}

// ---- GUID ----

std::string TTools::NewGuidString() {
  GUID guid{};
  if (FAILED(CoCreateGuid(&guid))) return std::string();
  wchar_t wide[64] = {};
  const int n = StringFromGUID2(guid, wide, 64);  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" and a NUL
  // 39 counts 38 characters and the NUL; indexes 1 to 36 leave out the braces at 0 and 37.
  if (n != 39) return std::string();
  std::string text;
  for (int i = 1; i < 37; ++i) text += static_cast<char>(wide[i]);
  return text;
}

}  // namespace wendle
