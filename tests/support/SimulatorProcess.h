#pragma once
// Simulated peers (the Python programs in simulators/) run by native tests: started with fork and
// exec, ended when the object goes. POSIX only.
#include <sys/types.h>

#include <string>
#include <vector>

class SimulatorProcess {
 public:
  explicit SimulatorProcess(std::vector<std::string> args);
  ~SimulatorProcess();
  SimulatorProcess(const SimulatorProcess&) = delete;
  SimulatorProcess& operator=(const SimulatorProcess&) = delete;

 private:
  pid_t pid_ = -1;
};

// A fresh scratch folder for one test, removed with its content when the object goes.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& tag);
  ~ScratchFolder();
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Waits up to 15 s for the file to exist (Python starts slowly on a loaded machine).
bool WaitForFile(const std::string& path);
std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);
