/*
 * Runs a program as a child process and watches it by polling. Start spawns it with a merged
 * environment and sends its output to a file; Wait reaps it, and Running, the destructor and
 * RunProgram build on Wait. They share m_pid, which is -1 when there is no child left to reap, and
 * m_status, which keeps the exit status for later calls.
 */
#include "support/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <cstring>

#include "support/TempDir.h"

extern char** environ;

namespace testsupport {
namespace {

// Real milliseconds (the headless clock of the program under test is virtual).
long long NowMs() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

void SleepRealMs(int ms) { ::usleep(static_cast<useconds_t>(ms) * 1000); }

}  // namespace

bool Process::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const std::string& outputPath) {
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const std::string& add : env) {
      size_t eq = add.find('=');
      // The '=' takes part in the comparison, so adding A=1 drops A=0 but keeps AB=2.
      if (entry.compare(0, eq + 1, add, 0, eq + 1) == 0) replaced = true;
    }
    if (!replaced) envText.push_back(entry);
  }
  for (const std::string& add : env) envText.push_back(add);
  std::vector<char*> envp;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (std::string& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Descriptor 1 must be open before 2 is copied from it. Both then share one append-mode file,
  // which keeps text from earlier runs.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid;
  int r = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (r != 0) return false;
  m_pid = pid;
  m_status = -1;
  return true;
}

Process::~Process() {
  if (Running()) {
    ::kill(m_pid, SIGKILL);
    Wait(10000);
  }
}

int Process::Wait(int timeoutMs) {
  if (m_pid < 0) return m_status;
  long long end = NowMs() + timeoutMs;
  for (;;) {
    int status;
    pid_t r = ::waitpid(m_pid, &status, WNOHANG);
    if (r == m_pid) {
      m_pid = -1;
      // A child ended by signal 9 gives 137.
      m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return m_status;
    }
    // The deadline is tested after the poll, so a timeout of 0 still notices a child that has
    // ended.
    if (NowMs() > end) return -1;
    SleepRealMs(10);
  }
}

void Process::Signal(int sig) {
  // Once the child is reaped m_pid is -1, and kill with -1 would signal every process it may
  // reach.
  if (m_pid > 0) ::kill(m_pid, sig);
}

bool Process::Running() {
  if (m_pid < 0) return false;
  // An exit noticed here is reaped and stored, so a later Wait still returns its status.
  return Wait(0) == -1;
}

int RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& outputPath, int timeoutMs) {
  Process p;
  // -2 means the spawn failed; after a timeout, the destructor of p kills the child.
  if (!p.Start(argv, env, outputPath)) return -2;
  return p.Wait(timeoutMs);
}

bool WaitForText(const std::string& path, const std::string& text, int timeoutMs) {
  long long end = NowMs() + timeoutMs;
  for (;;) {
    if (ReadText(path).find(text) != std::string::npos) return true;
    if (NowMs() > end) return false;
    SleepRealMs(20);
  }
}

}  // namespace testsupport
