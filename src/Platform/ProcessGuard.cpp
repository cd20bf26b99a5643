/*
 * Prepares process-wide descriptors and signal handling that the rest of the program then relies
 * on.
 */
#include "Platform/ProcessGuard.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace plat {

void SecureStandardDescriptors() {
  // Ascending order matters: once 0 is filled, a closed 1 is the lowest free descriptor, so open
  // returns it directly.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor is the one just found closed.
    int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

void IgnoreWriteSignals() {
  struct sigaction sa {};
  sa.sa_handler = SIG_IGN;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGPIPE, &sa, nullptr);
  ::sigaction(SIGXFSZ, &sa, nullptr);
}

}  // namespace plat
