// Work off the main thread, with its end brought back to the main thread.
#pragma once

#include <chrono>
#include <functional>

namespace ov::platform {

/// Runs long work (reading and indexing a large state) on a worker thread,
/// so that the host's main loop stays free, and hands the result back on
/// the main thread.  Start and finish jobs on the main thread only.
class Background {
 public:
  virtual ~Background() = default;

  /// Runs `work` on a worker thread, then `done` on the main thread from its
  /// main loop.  Jobs run one at a time, in the order they were started, and
  /// so do their `done`s.  `work` must touch nothing the main thread uses.
  /// Should `work` throw, the exception goes no further and `done` still
  /// runs: it must then cope with work left half done.
  virtual void start(std::function<void()> work, std::function<void()> done) = 0;

  /// Runs `step` on the main thread at a later turn of its main loop, in
  /// order with the `done`s of jobs whose work is over: for main-thread work
  /// long enough to be cut into pieces, so that the loop answers between
  /// them.  `finish` runs it too.
  virtual void later(std::function<void()> step) = 0;

  /// Runs `step` on the main thread from its main loop once `delay` has
  /// passed: for a retry of what another process holds up.  Unlike a later
  /// step, `finish` does not wait for it.
  virtual void after(std::chrono::milliseconds delay, std::function<void()> step) = 0;

  /// Blocks the main thread until every job started so far has done its
  /// work, then runs their `done`s at once, in order (and any job those
  /// start, the same way): for a host call that must be answered now.
  virtual void finish() = 0;
};

}  // namespace ov::platform
