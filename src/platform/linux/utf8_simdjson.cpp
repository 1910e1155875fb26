// Whether bytes are UTF-8, checked with simdjson's validator: the same rules
// as Unicode's table of well-formed sequences, many bytes at a time with
// the widest vectors the processor has.
#include <simdjson.h>

#include "platform/text.h"

namespace ov::platform::text {

bool isUtf8(std::string_view text) { return simdjson::validate_utf8(text.data(), text.size()); }

}  // namespace ov::platform::text
