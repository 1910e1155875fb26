// A file system that passes through to the real one but fails chosen calls.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/service.h"

namespace ov::platform::fake {

// Overrides that keep a record add to it before they test their flag, so a call made to fail still
// shows up in `reads`, `writes` or `looks` without reaching the disk. Otherwise the call goes on
// to the process's default file system with its arguments unchanged. The flags are read afresh on
// each call, so a test can switch one between two steps. Creating and removing are not recorded,
// and resolving links and the home and current directories can't be made to fail.
class FailingFileSystem final : public FileSystem {
 public:
  // Covers whole-file reads of all three kinds, but not `identity` or `attributes`.
  bool failRead = false;
  // Fails `identity` as well as `attributes`.
  bool failAttributes = false;
  bool failCreate = false;
  // Fails both ways of writing, `writeAtomically` and `replaceUnderLock`.
  bool failWrite = false;
  bool failRemove = false;
  std::optional<std::string> container;  // a group container, when set
  std::vector<std::string> reads;        // the paths of whole-file reads attempted, of any kind
  int writes = 0;                        // atomic writes attempted
  std::vector<std::string> looks;        // the paths whose attributes were asked for

  std::optional<std::string> read(const std::string& path) override {
    reads.push_back(path);
    if (failRead) return std::nullopt;
    return real().read(path);
  }
  std::optional<std::string> readRegular(const std::string& path, std::size_t limit,
                                         Links links) override {
    reads.push_back(path);
    if (failRead) return std::nullopt;
    return real().readRegular(path, limit, links);
  }
  std::optional<std::size_t> readRegularInto(const std::string& path, std::size_t limit,
                                             Links links, FunctionRef<char*(std::size_t)> room,
                                             std::optional<FileIdentity>* identity) override {
    reads.push_back(path);
    // Returns before `room` is called, and leaves `identity` as the caller had it.
    if (failRead) return std::nullopt;
    return real().readRegularInto(path, limit, links, room, identity);
  }
  std::optional<FileIdentity> identity(const std::string& path) override {
    looks.push_back(path);
    if (failAttributes) return std::nullopt;
    return real().identity(path);
  }
  std::optional<FileAttributes> attributes(const std::string& path) override {
    looks.push_back(path);
    if (failAttributes) return std::nullopt;
    return real().attributes(path);
  }
  std::string resolvingSymlinks(const std::string& path) override {
    return real().resolvingSymlinks(path);
  }
  bool createDirectories(const std::string& path) override {
    return !failCreate && real().createDirectories(path);
  }
  bool writeAtomically(const std::string& path, std::string_view bytes,
                       std::string* why = nullptr) override {
    ++writes;
    // Set only for a forced failure; otherwise the real call gets `why` and reports its own
    // reason.
    if (failWrite && why) *why = "failed on purpose";
    return !failWrite && real().writeAtomically(path, bytes, why);
  }
  bool replaceUnderLock(const std::string& path, std::string_view temporary,
                        std::string_view bytes) override {
    ++writes;
    return !failWrite && real().replaceUnderLock(path, temporary, bytes);
  }
  bool remove(const std::string& path) override { return !failRemove && real().remove(path); }
  std::string homeDirectory() override { return real().homeDirectory(); }
  std::string currentDirectory() override { return real().currentDirectory(); }
  std::optional<std::string> groupContainer(std::string_view group) override {
    // Leaving `container` unset does not mean "no container": the real answer is then given.
    return container ? container : real().groupContainer(group);
  }

 private:
  static FileSystem& real() { return platformDefault<FileSystem>(); }
};

}  // namespace ov::platform::fake
