#include "floors/json_walk.h"

#include <simdjson.h>

#include <cstring>

namespace ov::bench {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

std::uint64_t walk(element value) {
  switch (value.type()) {
    case element_type::ARRAY: {
      std::uint64_t sum = 1;
      const simdjson::dom::array items = value.get_array().value_unsafe();
      for (element item : items) sum += walk(item);
      return sum;
    }
    case element_type::OBJECT: {
      std::uint64_t sum = 2;
      const simdjson::dom::object fields = value.get_object().value_unsafe();
      for (auto field : fields) {
        sum += field.key.size() + static_cast<unsigned char>(field.key.empty() ? 0 : field.key[0]);
        sum += walk(field.value);
      }
      return sum;
    }
    case element_type::STRING: {
      const std::string_view text = value.get_string().value_unsafe();
      return text.size() + (text.empty() ? 0 : static_cast<unsigned char>(text.back()));
    }
    case element_type::INT64:
      return static_cast<std::uint64_t>(value.get_int64().value_unsafe());
    case element_type::UINT64:
      return value.get_uint64().value_unsafe();
    case element_type::DOUBLE: {
      const double d = value.get_double().value_unsafe();
      std::uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      return bits;
    }
    case element_type::BOOL:
      return value.get_bool().value_unsafe() ? 3 : 4;
    case element_type::NULL_VALUE:
      return 5;
  }
  return 0;
}

}  // namespace

std::optional<std::uint64_t> walkJsonFile(const std::string& path) {
  // One parser kept from one document to the next, as a reader would.
  thread_local simdjson::dom::parser parser;
  auto bytes = simdjson::padded_string::load(path);
  if (bytes.error()) return std::nullopt;
  auto root = parser.parse(bytes.value_unsafe());
  if (root.error()) return std::nullopt;
  return walk(root.value_unsafe());
}

}  // namespace ov::bench
