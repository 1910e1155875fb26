// The plural-table reader over any bytes: it ends, every text it gives is
// UTF-8, and every entry resolves for every category, or says it cannot,
// to a text whose format arguments can be read.
#include "check.h"
#include "platform/format_arguments.h"
#include "platform/strings_dict.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ov::fuzz::require;
  const auto table = ov::platform::parseStringsDict(ov::fuzz::text(data, size));
  if (!table) return 0;
  for (const auto& [key, entry] : *table) {
    require(ov::platform::text::isUtf8(key) && ov::platform::text::isUtf8(entry.format),
            "keys and formats are UTF-8");
    for (const char* category : {"zero", "one", "two", "few", "many", "other"}) {
      for (std::int64_t count : {0, 1, 2}) {
        const auto format = entry.resolve(category, count);
        if (!format) continue;
        require(ov::platform::text::isUtf8(*format), "a resolved format is UTF-8");
        (void)ov::platform::sameFormatArguments(key, *format);
      }
    }
  }
  return 0;
}
