// Starting the built program as a child process for end-to-end tests.
#pragma once
#include <string>
#include <vector>

namespace testsupport {

class Process {
 public:
  // argv[0] is the program path; env entries "NAME=value" are added to (or
  // replace those of) the test's own environment. stdout and stderr go to outputPath.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& outputPath);
  ~Process();
  // Waits at most timeoutMs; -1 on timeout, else the exit status (128 + signal when killed).
  int Wait(int timeoutMs);
  void Signal(int sig);
  bool Running();
  int pid() const { return m_pid; }

 private:
  int m_pid = -1;
  int m_status = -1;
};

// Runs to the end (at most timeoutMs) and returns the exit status, -1 on timeout.
int RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& outputPath, int timeoutMs = 60000);

// Polls path until it contains text; false after timeoutMs.
bool WaitForText(const std::string& path, const std::string& text, int timeoutMs);

}  // namespace testsupport
