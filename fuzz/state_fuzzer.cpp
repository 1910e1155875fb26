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

// Whether a number in the text, outside its strings, has more than 19
// digits before its exponent.  The reader before read those through
// simdjson 3.0's On-Demand get_double, which gets them wrong (it reads
// 0.1000000000000000000001 as about 0.000388); the reader now gives the
// nearest double, as the DOM parser and the standard library do.  For such
// a text the one before is no reference.
bool hasLongNumber(const std::string& text) {
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
      continue;
    }
    if (c != '-' && (c < '0' || c > '9')) continue;
    std::size_t digits = 0;
    for (; i < text.size(); ++i) {
      const char d = text[i];
      if (d >= '0' && d <= '9') ++digits;
      else if (d != '.' && d != '-') break;
    }
    if (digits > 19) return true;
    // An exponent's digits do not count; the loop above stopped at it.
    while (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == '+' ||
                               text[i] == '-' || (text[i] >= '0' && text[i] <= '9'))) {
      ++i;
    }
    --i;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ov::fuzz::require;
  const std::string text(ov::fuzz::text(data, size));
  std::string where, before;
  const auto state = ov::decodeState(text, &where);
  const bool referenced = !hasLongNumber(text);
  const auto earlier = ov::fuzz::reference::decodeState(text, &before);
  require(!referenced || state.has_value() == earlier.has_value(),
          "the reader takes what the one before took");
  if (!state) {
    require(!referenced || !isJson(text) || where == before,
            "a rule broken in JSON is named as before");
    return 0;
  }
  require(!referenced || same(*state, *earlier), "the reader reads what the one before read");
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
