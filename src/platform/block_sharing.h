// Blocks of memory that one process fills and the user's other processes
// map read-only, where the first one made them: how a loaded state is shared
// between file-manager processes instead of loaded in each.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "platform/function_ref.h"

namespace ov::platform {

/// A block that can no longer change, mapped read-only at the address it
/// was made at.  Unmapped when the last holder lets go.
class SharedBlock {
 public:
  virtual ~SharedBlock() = default;
  virtual std::span<const char> bytes() const = 0;
};

/// The blocks of one group of processes (those of one container).  Every
/// call is for the worker: some read files, and `awaitTurn` waits.
class BlockSharing {
 public:
  virtual ~BlockSharing() = default;

  /// A new block of `size` bytes, filled by `fill` at the address where
  /// every process will map it, then sealed and offered to the group as its
  /// newest; nothing when the platform cannot share one.
  virtual std::shared_ptr<const SharedBlock> publish(const std::string& group, std::size_t size,
                                                     FunctionRef<void(std::span<char>)> fill) = 0;

  /// The group's newest block that another process offered, checked sealed
  /// and mapped where it was made; nothing when there is none, its process
  /// let go of it, or its address is taken here.
  virtual std::shared_ptr<const SharedBlock> newest(const std::string& group) = 0;

  /// The group's turn at loading, held while the object lives; nothing when
  /// another process holds it.
  class Turn {
   public:
    virtual ~Turn() = default;
  };
  virtual std::unique_ptr<Turn> takeTurn(const std::string& group) = 0;

  /// Waits until no process holds the turn, for `limit` at most: true when
  /// it came free in time.
  virtual bool awaitTurn(const std::string& group, std::chrono::milliseconds limit) = 0;

  /// Whether blocks can be shared here at all (a runtime folder of the
  /// user's own).
  virtual bool possible(const std::string& group) = 0;

  /// Says that this process would map the group's blocks; `othersWant`
  /// then tells the other processes of the group so, while it lives.
  virtual void want(const std::string& group) = 0;
  virtual bool othersWant(const std::string& group) = 0;
};

}  // namespace ov::platform
