/*
 * Holds an exclusive, non-blocking flock on a per-user file; the descriptor kept in fd_ holds the
 * lock until the destructor closes it.
 */
#include "backends/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace kv {

std::string InstanceLock::LockPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // An empty XDG_RUNTIME_DIR counts as unset.
  if (runtime && *runtime) return std::string(runtime) + "/kvengine.lock";
  return "/tmp/kvengine-" + std::to_string(::getuid()) + ".lock";
}

bool InstanceLock::Acquire() {
  // A repeat call after success returns true without reopening the file.
  if (fd_ >= 0) return true;
  int fd = ::open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;  // no lock file possible here: run rather than refuse
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace kv
