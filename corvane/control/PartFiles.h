// The files of a recording's parts on this computer. The control hands the media thread a path
// whose folder it has resolved; each part is created only while that folder still is where the
// check found it, so a folder replaced by a link (or moved) after the check is not followed.
#pragma once

#include "corvane/record/RecordFile.h"

namespace corvane {

class PartFiles : public FileCreator {
 public:
  // Failed, without creating anything, when the part's folder (on a local drive) no longer
  // resolves to its own name.
  CreateResult CreateNew(const std::string& path, std::unique_ptr<OutputFile>& file) override;

 private:
  DiskFileCreator disk_;
};

}  // namespace corvane
