#pragma once
// IdHTTP1 of the upgrade dialog: the HTTP client that posts a file as multipart form data over
// Winsock. It follows no redirect and sends no authentication; its connect and read time-outs
// bound every wait, and the answer time-out bounds the whole answer.
#include <string>

#include "wendle/upgrade/HttpUpload.h"
#include "wendle/win/Component.h"

namespace wendle::main {

class TIdHTTP : public ui::TComponent {
 public:
  TIdHTTP(ui::TComponent* owner, std::string name) : TComponent(owner, std::move(name)) {}
  ui::ComponentClass Class() const override { return ui::ComponentClass::Other; }

  unsigned ConnectTimeout = 10000;
  unsigned ReadTimeout = 60000;
  unsigned AnswerTimeout = 120000;  // the camera's whole answer, from the end of the request

  // POSTs the file at `path` (streamed, never read whole) as the field "file" to `url`; the boundary
  // comes from the local clock.
  upgrade::UploadOutcome PostFile(const std::string& url, const std::string& path);
};

}  // namespace wendle::main
