/*
 * Moves the test process into a mount namespace of its own, then hands out mounts as owning
 * objects whose destructor unmounts them. enterPrivateMounts has to succeed before either factory
 * is used, or the mounts land in the namespace that the process still shares.
 */
#include "integration/private_mounts.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ov::testing {

std::string enterPrivateMounts() {
  if (::geteuid() != 0) return "needs root to mount file systems in a private mount namespace";
  if (::unshare(CLONE_NEWNS) != 0) {
    return std::string("cannot make a private mount namespace: ") + std::strerror(errno);
  }
  // Without this, mounts made here could still reach the parent namespace
  // through shared propagation.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string("cannot make the mounts private: ") + std::strerror(errno);
  }
  return "";
}

std::unique_ptr<Mount> Mount::tmpfs(const std::filesystem::path& folder, std::size_t bytes) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    return nullptr;
  }
  return std::unique_ptr<Mount>(new Mount(folder));
}

std::unique_ptr<Mount> Mount::readOnly(const std::filesystem::path& folder) {
  if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) return nullptr;
  // Owned before the remount, so that a failed remount returns nullptr and still takes the bind
  // mount away.
  std::unique_ptr<Mount> mounted(new Mount(folder));
  // A bind mount takes the read-only flag only on a remount.
  if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    return nullptr;
  }
  return mounted;
}

// MNT_DETACH takes the mount out of the tree even while files in it are open.
Mount::~Mount() { ::umount2(folder_.c_str(), MNT_DETACH); }

}  // namespace ov::testing
