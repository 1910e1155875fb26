// The state reader: it takes and refuses exactly what the reader before it
// did (kept in reference/), with the same state, and where a text is JSON
// it names the same broken rule; the upload index it builds as it reads
// answers as one built from the records does; and whatever it accepts,
// written back and read again, gives the same state, and the second writing
// gives the same text.
#include <simdjson.h>

#include <string>

#include "check.h"
#include "reference/state_reader_before.h"
#include "state/state_json.h"

namespace {

bool same(const ov::SharedState& a, const ov::SharedState& b) {
  return a.signedIn == b.signedIn && a.pro == b.pro && a.folders == b.folders &&
         a.finals == b.finals && a.songs == b.songs && a.uploads == b.uploads && a.busy == b.busy &&
         a.lang == b.lang;
}

// Whether a parser that checks the whole document first takes the text.
bool isJson(const std::string& text) {
  static simdjson::dom::parser parser;
  return !parser.parse(text).error();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ov::fuzz::require;
  const std::string text(ov::fuzz::text(data, size));
  std::string where, before;
  const auto state = ov::decodeState(text, &where);
  const auto earlier = ov::fuzz::reference::decodeState(text, &before);
  require(state.has_value() == earlier.has_value(), "the reader takes what the one before took");
  if (!state) {
    require(!isJson(text) || where == before, "a rule broken in JSON is named as before");
    return 0;
  }
  require(same(*state, *earlier), "the reader reads what the one before read");
  const ov::SharedState copy(*state);  // its index is built from the records
  for (const auto& upload : state->uploads) {
    require(state->confirmedAt(upload.file) == nullptr
                ? copy.confirmedAt(upload.file) == nullptr
                : copy.confirmedAt(upload.file) != nullptr &&
                      *state->confirmedAt(upload.file) == *copy.confirmedAt(upload.file),
            "the index read with the file is the index of its records");
  }
  // JSON numbers are finite, so every state read can be written.
  const auto written = ov::encodeState(*state);
  require(written.has_value(), "a state that was read can be written");
  const auto again = ov::decodeState(*written);
  require(again.has_value(), "a written state can be read");
  require(same(*state, *again), "writing and reading keeps every field");
  require(ov::encodeState(*again) == written, "the written text is stable");
  return 0;
}
