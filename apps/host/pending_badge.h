// A badge request that waits for a state being read off the main loop.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace ov::host {

/// The file manager's handle of a badge request that could not be answered
/// within its call: the file manager draws its window meanwhile and is told
/// when the answer is in.  The handle stays valid until the request is
/// answered (its completion has run) or, once cancelled, until it would
/// have been.
class PendingBadge {
 public:
  /// Draws the item's emblem, or nothing when it has none.
  using Draw = std::function<void(const std::optional<std::string>& emblem)>;
  /// Tells the file manager that the request of this handle is answered.
  using Completed = std::function<void(PendingBadge* handle)>;

  PendingBadge(Draw draw, Completed completed)
      : draw_(std::move(draw)), completed_(std::move(completed)) {}
  PendingBadge(const PendingBadge&) = delete;
  PendingBadge& operator=(const PendingBadge&) = delete;

  /// The file manager no longer wants the answer: nothing is drawn and
  /// nothing completes.
  void cancel() { cancelled_ = true; }

 private:
  friend class Extension;
  Draw draw_;
  Completed completed_;
  bool inCall_ = true;  // still inside the request's call: answered at once
  bool answered_ = false;
  bool cancelled_ = false;
};

}  // namespace ov::host
