#pragma once
// One engine at a time per user: a lock file in the user's runtime directory
// ($XDG_RUNTIME_DIR, else /tmp with the user id in the name). The lock is an
// advisory file lock, so it goes away with the process however it ends.

#include <string>

namespace kv {

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when this process now holds the lock; false when another holds it.
  bool Acquire();
  static std::string LockPath();

 private:
  int fd_ = -1;
};

}  // namespace kv
