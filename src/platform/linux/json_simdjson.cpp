// JSON reading with simdjson's DOM parser, which validates the whole
// document (structure, UTF-8, numbers) before anything is read from it.
#include <simdjson.h>

#include <cmath>
#include <cstring>
#include <new>

#include "platform/json.h"

namespace ov::platform::json {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

static_assert(sizeof(element) <= 16 && alignof(element) <= 8,
              "the element handle must fit the storage of Value");
static_assert(std::is_trivially_copyable_v<element>);

const element& handle(const unsigned char* storage) {
  return *std::launder(reinterpret_cast<const element*>(storage));
}

// 2^63 and 2^32 as doubles: a whole double fits a type when it lies below.
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo32 = 4294967296.0;

bool isWhole(double d) { return std::isfinite(d) && std::trunc(d) == d; }

}  // namespace

struct Document::Impl {
  simdjson::dom::parser parser;
  std::string copy;  // the document with the parser's padding, when the caller had none
};

Document::Document() : impl_(std::make_unique<Impl>()) {}
Document::~Document() = default;

std::optional<Value> Document::parse(std::string_view bytes) {
  // The parser reads a little past the end of its input, so it copies the
  // text into its own padded buffer, which it keeps for the next document.
  auto result = impl_->parser.parse(bytes.data(), bytes.size(), /*realloc_if_needed=*/true);
  if (result.error()) return std::nullopt;
  Value value;
  new (value.handle_) element(result.value_unsafe());
  return value;
}

Value::Kind Value::kind() const {
  switch (handle(handle_).type()) {
    case element_type::ARRAY:
      return Kind::array;
    case element_type::OBJECT:
      return Kind::object;
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE:
      return Kind::number;
    case element_type::STRING:
      return Kind::string;
    case element_type::BOOL:
      return Kind::boolean;
    case element_type::NULL_VALUE:
      return Kind::null;
  }
  return Kind::null;
}

std::optional<bool> Value::boolean() const {
  bool b;
  if (handle(handle_).get_bool().get(b)) return std::nullopt;
  return b;
}

std::optional<double> Value::number() const {
  const element& e = handle(handle_);
  switch (e.type()) {
    case element_type::INT64:
      return static_cast<double>(int64_t(e));
    case element_type::UINT64:
      return static_cast<double>(uint64_t(e));
    case element_type::DOUBLE:
      return double(e);
    default:
      return std::nullopt;
  }
}

std::optional<std::int64_t> Value::int64() const {
  const element& e = handle(handle_);
  switch (e.type()) {
    case element_type::INT64:
      return int64_t(e);
    case element_type::UINT64:
      return std::nullopt;  // only used above INT64_MAX
    case element_type::DOUBLE: {
      const double d = double(e);
      if (!isWhole(d) || d < -kTwo63 || d >= kTwo63) return std::nullopt;
      return static_cast<std::int64_t>(d);
    }
    default:
      return std::nullopt;
  }
}

std::optional<std::uint32_t> Value::uint32() const {
  const element& e = handle(handle_);
  double d;
  switch (e.type()) {
    case element_type::INT64: {
      const int64_t i = int64_t(e);
      if (i < 0 || i > 0xFFFFFFFFLL) return std::nullopt;
      return static_cast<std::uint32_t>(i);
    }
    case element_type::UINT64:
      return std::nullopt;  // beyond INT64_MAX
    case element_type::DOUBLE:
      d = double(e);
      break;
    default:
      return std::nullopt;
  }
  if (!isWhole(d) || d < 0 || d >= kTwo32) return std::nullopt;
  return static_cast<std::uint32_t>(d);
}

std::optional<std::string_view> Value::string() const {
  std::string_view s;
  if (handle(handle_).get_string().get(s)) return std::nullopt;
  return s;
}

std::optional<Value> Value::field(std::string_view key) const {
  simdjson::dom::object object;
  if (handle(handle_).get_object().get(object)) return std::nullopt;
  element found;
  if (object.at_key(key).get(found)) return std::nullopt;
  Value value;
  new (value.handle_) element(found);
  return value;
}

bool Value::forEach(const std::function<bool(const Value&)>& visit) const {
  simdjson::dom::array array;
  if (handle(handle_).get_array().get(array)) return false;
  Value value;
  for (element e : array) {
    new (value.handle_) element(e);
    if (!visit(value)) return false;
  }
  return true;
}

std::size_t Value::size() const {
  simdjson::dom::array array;
  if (handle(handle_).get_array().get(array)) return 0;
  return array.size();
}

}  // namespace ov::platform::json
