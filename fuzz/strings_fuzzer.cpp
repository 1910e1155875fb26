// The strings-table reader over any bytes: it ends, and every key and value
// that it gives is UTF-8 text.
#include "check.h"
#include "platform/strings_file.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ov::fuzz::require;
  const auto table = ov::platform::parseStringsFile(ov::fuzz::text(data, size));
  if (!table) return 0;
  for (const auto& [key, value] : *table) {
    require(ov::platform::text::isUtf8(key) && ov::platform::text::isUtf8(value),
            "keys and values are UTF-8");
  }
  return 0;
}
