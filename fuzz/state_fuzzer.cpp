// The state reader: whatever it accepts, written back and read again, gives
// the same state, and the second writing gives the same text.
#include <string>

#include "check.h"
#include "state/state_json.h"

namespace {

bool same(const ov::SharedState& a, const ov::SharedState& b) {
  return a.signedIn == b.signedIn && a.pro == b.pro && a.folders == b.folders &&
         a.finals == b.finals && a.songs == b.songs && a.uploads == b.uploads && a.busy == b.busy &&
         a.lang == b.lang;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ov::fuzz::require;
  const auto state = ov::decodeState(std::string(ov::fuzz::text(data, size)));
  if (!state) return 0;
  // JSON numbers are finite, so every state read can be written.
  const auto text = ov::encodeState(*state);
  require(text.has_value(), "a state that was read can be written");
  const auto again = ov::decodeState(*text);
  require(again.has_value(), "a written state can be read");
  require(same(*state, *again), "writing and reading keeps every field");
  require(ov::encodeState(*again) == text, "the written text is stable");
  return 0;
}
