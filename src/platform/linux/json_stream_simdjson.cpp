// The one-pass JSON reader on simdjson's On-Demand parser: its first stage
// (structure and UTF-8, for the whole document) runs the fastest kernel the
// processor has; the values are then read where they lie.
#include <simdjson.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/json_stream.h"
#include "platform/no_destructor.h"

namespace ov::platform::json {
namespace {

namespace od = simdjson::ondemand;

static_assert(sizeof(od::value) <= 32 && alignof(od::value) <= 8,
              "the value handle must fit the storage of Cursor");
static_assert(std::is_trivially_copyable_v<od::value>);
static_assert(Bytes::kPadding >= simdjson::SIMDJSON_PADDING);

// 2^63 and 2^32 as doubles: a whole double fits a type when it lies below.
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo32 = 4294967296.0;

bool isWhole(double d) { return std::isfinite(d) && std::trunc(d) == d; }

// One parser for the process: its buffers grow to the largest document
// (some 30 MB for a state of 55 MB) and are kept for the next one.  A parser
// per thread would keep them twice, once for the start-up load on the main
// thread and again for the worker's; documents are read one at a time anyway.
struct SharedParser {
  std::mutex mutex;
  od::parser parser;
};

SharedParser& sharedParser() {
  static NoDestructor<SharedParser> instance;
  return *instance;
}

// The parser that this thread's `read` holds, for the texts read meanwhile.
thread_local od::parser* held = nullptr;

od::parser& parser() { return *held; }

// Whether a number token is an integer literal: no fraction, no exponent.
bool isIntegerLiteral(std::string_view token) {
  return token.find_first_of(".eE") == std::string_view::npos;
}

}  // namespace

Bytes::Bytes(std::shared_ptr<Arena> arena) : arena_(std::move(arena)) {}

char* Bytes::reserve(std::size_t size) {
  capacity_ = size;
  size_ = 0;
  decoded_ = nullptr;
  decodedUsed_ = 0;
  data_ = static_cast<char*>(arena_->allocate(size + kPadding, 64));
  return data_;
}

void Bytes::resize(std::size_t size) {
  size_ = size;
  // The parser takes the byte after the document for the end of its last
  // token, and reads on from there when the document is cut short: the
  // padding must hold nothing it could read as JSON.  The room may be memory
  // that an earlier document used, and a file may come out shorter than the
  // room made for it.
  std::memset(data_ + size, 0, kPadding);
}

void Bytes::assign(std::string_view text) {
  std::memcpy(reserve(text.size()), text.data(), text.size());
  resize(text.size());
}

char* Bytes::decodedSpace() {
  if (!decoded_) decoded_ = static_cast<char*>(arena_->allocate(size_ + kPadding, 64));
  return decoded_ + decodedUsed_;
}

struct Cursor::State {
  static od::value& of(Cursor& cursor) {
    return *std::launder(reinterpret_cast<od::value*>(cursor.handle_));
  }
  static Cursor make(od::value value, Bytes* bytes) {
    Cursor cursor;
    new (cursor.handle_) od::value(value);
    cursor.bytes_ = bytes;
    return cursor;
  }
};

std::optional<Cursor::Kind> Cursor::kind() {
  od::json_type type;
  if (State::of(*this).type().get(type)) return std::nullopt;
  switch (type) {
    case od::json_type::array:
      return Kind::array;
    case od::json_type::object:
      return Kind::object;
    case od::json_type::number:
      return Kind::number;
    case od::json_type::string:
      return Kind::string;
    case od::json_type::boolean:
      return Kind::boolean;
    case od::json_type::null:
      return Kind::null;
  }
  return std::nullopt;
}

bool Cursor::null() {
  bool isNull = false;
  return !State::of(*this).is_null().get(isNull) && isNull;
}

std::optional<bool> Cursor::boolean() {
  bool value;
  if (State::of(*this).get_bool().get(value)) return std::nullopt;
  return value;
}

std::optional<double> Cursor::number() {
  double value;
  if (State::of(*this).get_double().get(value)) return std::nullopt;
  return value;
}

std::optional<std::int64_t> Cursor::int64() {
  od::value& v = State::of(*this);
  // An integer literal must fit as written; only a fraction or an exponent
  // goes through the double, whose rounding would let a literal just out of
  // range pass.
  if (isIntegerLiteral(v.raw_json_token())) {
    std::int64_t value;
    if (v.get_int64().get(value)) return std::nullopt;
    return value;
  }
  double d;
  if (v.get_double().get(d) || !isWhole(d) || d < -kTwo63 || d >= kTwo63) return std::nullopt;
  return static_cast<std::int64_t>(d);
}

std::optional<std::uint32_t> Cursor::uint32() {
  od::value& v = State::of(*this);
  if (isIntegerLiteral(v.raw_json_token())) {
    std::int64_t value;
    if (v.get_int64().get(value) || value < 0 || value > 0xFFFFFFFFLL) return std::nullopt;
    return static_cast<std::uint32_t>(value);
  }
  double d;
  if (v.get_double().get(d) || !isWhole(d) || d < 0 || d >= kTwo32) return std::nullopt;
  return static_cast<std::uint32_t>(d);
}

std::optional<std::string_view> Cursor::text() {
  od::value& v = State::of(*this);
  // The token runs from the opening quote to the next structural character:
  // the string and any white space after it.
  std::string_view token = v.raw_json_token();
  od::raw_json_string raw;
  if (v.get_raw_json_string().get(raw)) return std::nullopt;
  while (!token.empty() && token.back() != '"') token.remove_suffix(1);
  if (token.size() < 2) return std::nullopt;
  const std::string_view written = token.substr(1, token.size() - 2);
  // Most texts have no escapes: they are used where they lie.  The first
  // stage has already checked their UTF-8 and control characters.
  if (written.find('\\') == std::string_view::npos) return written;
  auto* space = reinterpret_cast<std::uint8_t*>(bytes_->decodedSpace());
  std::string_view decoded;
  if (parser().unescape(raw, space).get(decoded)) return std::nullopt;
  bytes_->decodedUsed(decoded.size());
  return decoded;
}

bool Cursor::fields(FunctionRef<bool(std::string_view, Cursor&)> visit) {
  od::object object;
  if (State::of(*this).get_object().get(object)) return false;
  for (auto field : object) {
    std::string_view key;
    if (field.unescaped_key().get(key)) return false;
    od::value value;
    if (field.value().get(value)) return false;
    Cursor cursor = State::make(value, bytes_);
    if (!visit(key, cursor)) return false;
  }
  return true;
}

namespace {

bool visitElements(od::array& array, Bytes* bytes, FunctionRef<bool(Cursor&)> visit,
                   Cursor (*make)(od::value, Bytes*)) {
  for (auto element : array) {
    od::value value;
    if (element.get(value)) return false;
    Cursor cursor = make(value, bytes);
    if (!visit(cursor)) return false;
  }
  return true;
}

}  // namespace

bool Cursor::elements(FunctionRef<bool(Cursor&)> visit) {
  od::array array;
  if (State::of(*this).get_array().get(array)) return false;
  return visitElements(array, bytes_, visit, &State::make);
}

bool Cursor::elements(FunctionRef<void(std::size_t)> sized, FunctionRef<bool(Cursor&)> visit) {
  od::array array;
  if (State::of(*this).get_array().get(array)) return false;
  // Counting walks the array's structure only and leaves it at its start.
  std::size_t count;
  if (array.count_elements().get(count)) return false;
  sized(count);
  return visitElements(array, bytes_, visit, &State::make);
}

bool Cursor::skip() {
  auto kind = this->kind();
  if (!kind) return false;
  switch (*kind) {
    case Kind::null:
      return null();
    case Kind::boolean:
      return boolean().has_value();
    case Kind::number:
      return number().has_value();
    case Kind::string: {
      std::string_view ignored;
      return !State::of(*this).get_string().get(ignored);
    }
    case Kind::array:
      return elements([](Cursor& element) { return element.skip(); });
    case Kind::object:
      return fields([](std::string_view, Cursor& value) { return value.skip(); });
  }
  return false;
}

bool read(Bytes& bytes, FunctionRef<bool(Cursor&)> root) {
  const simdjson::padded_string_view input(bytes.data_, bytes.size_,
                                           bytes.capacity_ + Bytes::kPadding);
  SharedParser& shared = sharedParser();
  std::lock_guard lock(shared.mutex);
  struct Hold {
    explicit Hold(od::parser& parser) { held = &parser; }
    ~Hold() { held = nullptr; }
  } hold(shared.parser);
  // A state grows a little with most saves.  The parser's buffers are made
  // with room to spare, so that the next save still fits them: made anew
  // they would cost their pages again, tens of megabytes of fresh memory at
  // the size of a large account.
  if (bytes.size_ > shared.parser.capacity()) {
    const std::size_t room = bytes.size_ + bytes.size_ / 8 + (std::size_t{64} << 10);
    if (shared.parser.allocate(room, shared.parser.max_depth())) return false;
  }
  od::document document;
  if (parser().iterate(input).get(document)) return false;
  od::value value;
  if (document.get_value().get(value)) return false;
  Cursor cursor = Cursor::State::make(value, &bytes);
  if (!root(cursor)) return false;
  // The root value was read through: only the end of the document may
  // follow, which the parser reports as a location out of bounds.
  const char* next = nullptr;
  return document.current_location().get(next) == simdjson::OUT_OF_BOUNDS;
}

}  // namespace ov::platform::json
