// The trailing decorations of song names read back from the end give what
// the regular expression engine gives, whenever they give an answer; and
// they give one for every text of ASCII only.  Any bytes, UTF-8 or not.
#include <algorithm>
#include <string>

#include "check.h"
#include "menu/decoration_reading.h"
#include "platform/text.h"

namespace {

using ov::OV::Decoration;
using ov::platform::text::Regex;

struct Engine {
  Decoration which;
  Regex regex;
};

const Engine* engines() {
  static const Engine all[] = {
      {Decoration::number, *Regex::compile(R"(\s*\(\d+\)\z)")},
      {Decoration::version, *Regex::compile(R"([\s\-]*\bv\s?\d+([.,]\d+)*\z)")},
      {Decoration::date, *Regex::compile(R"([\s\-]*\b\d{1,2}[.\-/]\d{1,2}([.\-/]\d{2,4})?\z)")},
  };
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ov::fuzz::require;
  if (size > 256) return 0;  // the engine's search costs the square of the length
  const std::string text(ov::fuzz::text(data, size));
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  for (int i = 0; i < 3; ++i) {
    const Engine& engine = engines()[i];
    const auto read = ov::OV::readDecoration(engine.which, text);
    require(read.has_value() || !ascii, "an ASCII text is read without the engine");
    if (read) require(*read == engine.regex.find(text), "the reading is the engine's match");
  }
  return 0;
}
