#include "Platform/Instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "Platform/Env.h"

namespace plat {
namespace {

int g_lockFd = -1;
int g_socketFd = -1;
std::function<void()> g_raiseHandler;

// The lock and socket names: the game's name hashed together with the runtime
// folder, so that separate runtime folders (separate sessions) never meet.
std::string BaseName(const char* name) {
  std::string key = GetRuntimeFolder() + "/" + (name ? name : "");
  uint32_t h = 2166136261u;
  for (unsigned char c : key) h = (h ^ c) * 16777619u;
  char buf[32];
  std::snprintf(buf, sizeof buf, "kelmar-%08x", h);
  return buf;
}

socklen_t SocketAddress(const char* name, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // Abstract namespace: nothing to clean up when the process dies.
  std::string path = BaseName(name) + "-" + std::to_string(::getuid());
  std::memcpy(addr.sun_path + 1, path.data(), path.size());
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
}

}  // namespace

bool HoldsSingleInstance() { return g_lockFd >= 0; }

bool SendRaiseRequest(const char* name) {
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr;
  socklen_t len = SocketAddress(name, addr);
  bool ok = ::sendto(fd, "raise", 5, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&addr), len) == 5;
  ::close(fd);
  return ok;
}

bool AcquireSingleInstance(const char* name) {
  if (TryAcquireSingleInstance(name)) return true;
  SendRaiseRequest(name);
  return false;
}

bool TryAcquireSingleInstance(const char* name) {
  if (g_lockFd >= 0) return true;
  std::string path = GetRuntimeFolder() + "/" + BaseName(name) + ".lock";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;  // no runtime folder: run unguarded rather than refuse
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  g_lockFd = fd;
  g_socketFd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (g_socketFd >= 0) {
    sockaddr_un addr;
    socklen_t len = SocketAddress(name, addr);
    if (::bind(g_socketFd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
      ::close(g_socketFd);
      g_socketFd = -1;
    }
  }
  return true;
}

void ReleaseSingleInstance() {
  if (g_socketFd >= 0) ::close(g_socketFd);
  g_socketFd = -1;
  if (g_lockFd >= 0) {
    ::flock(g_lockFd, LOCK_UN);
    ::close(g_lockFd);
  }
  g_lockFd = -1;
}

void SetRaiseRequestHandler(std::function<void()> handler) { g_raiseHandler = std::move(handler); }

void PollRaiseRequests() {
  if (g_socketFd < 0) return;
  char buf[16];
  while (::recv(g_socketFd, buf, sizeof buf, MSG_DONTWAIT) >= 0)
    if (g_raiseHandler) g_raiseHandler();
}

int RaiseRequestFd() { return g_socketFd; }

}  // namespace plat
