// Reading a JSON document in one forward pass, each value once, without
// building a tree of it first: the fast way to read a large file into
// records of one's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/arena.h"
#include "platform/function_ref.h"

namespace ov::platform::json {

/// The bytes of one document and the texts read out of it, in an arena.  A
/// text without escapes is a view of the document's own bytes; one with
/// escapes is decoded once into room kept beside them.  Either way it stays
/// valid, and in place, for as long as the Bytes live.
class Bytes {
 public:
  /// What the parser may read past the end of the text.
  static constexpr std::size_t kPadding = 64;

  /// No document yet; its memory will come from `arena`.
  explicit Bytes(std::shared_ptr<Arena> arena);
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;

  /// Room for a document of up to `size` bytes (and the padding after it),
  /// to be filled and then sized with `resize`.
  char* reserve(std::size_t size);
  /// The document is the first `size` bytes of the reserved room.
  void resize(std::size_t size);
  /// Copies `text` in as the document.
  void assign(std::string_view text);

  std::string_view text() const { return {data_, size_}; }
  Arena& arena() const { return *arena_; }

 private:
  friend class Cursor;
  friend bool read(Bytes&, FunctionRef<bool(class Cursor&)>);

  // Room for the next decoded text and the parser's overrun after it.  The
  // room is taken on first use, as large as the document, since no text
  // decodes longer than it is written: nothing in it ever moves.
  char* decodedSpace();
  void decodedUsed(std::size_t size) { decodedUsed_ += size; }

  std::shared_ptr<Arena> arena_;
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  char* decoded_ = nullptr;
  std::size_t decodedUsed_ = 0;
};

/// One value of a document being read.  Reading a value consumes it; each
/// value is read once, in document order.  Every operation reports a value
/// of another type, or bytes that are not JSON, as failure (nothing or
/// false), after which the document is not to be read further.
class Cursor {
 public:
  enum class Kind { null, boolean, number, string, array, object };

  /// The value's type, without consuming it; nothing when it is no value.
  std::optional<Kind> kind();

  /// Consumes a null; false for anything else.
  bool null();
  std::optional<bool> boolean();
  /// Any JSON number as the nearest double, integer literals of any length
  /// included.
  std::optional<double> number();
  /// A number whose value is whole and fits: 1, 1.0 and 1e2 are whole, 1.5
  /// is not; an integer literal must fit exactly.
  std::optional<std::int64_t> int64();
  std::optional<std::uint32_t> uint32();
  /// A string, decoded; the view lives as long as the document's Bytes.
  std::optional<std::string_view> text();

  /// Visits the fields of an object in document order (keys decoded, valid
  /// only during the visit) until `visit` returns false.  True when it is an
  /// object and every visit returned true.
  bool fields(FunctionRef<bool(std::string_view key, Cursor& value)> visit);
  /// Visits the elements of an array in order; as `fields`.
  bool elements(FunctionRef<bool(Cursor& element)> visit);
  /// The same, telling `sized` the number of elements before the first
  /// visit, so that the caller can make room for them.
  bool elements(FunctionRef<void(std::size_t count)> sized,
                FunctionRef<bool(Cursor& element)> visit);

  /// Reads the value through, checking all of it, and drops it.
  bool skip();

  struct State;

 private:
  friend bool read(Bytes&, FunctionRef<bool(Cursor&)>);
  Cursor() = default;
  // The parser's value handle, kept by value so that walking allocates
  // nothing.
  alignas(8) unsigned char handle_[32];
  Bytes* bytes_ = nullptr;
};

/// Reads `bytes` as one JSON document in UTF-8: `root` reads its top-level
/// value (an object or an array), then nothing but white space may follow.
/// True only when the bytes are valid JSON and `root` returned true.  The
/// parser behind it is one for the process, kept from one document to the
/// next: reads on several threads take turns, and `root` must not read
/// another document.
bool read(Bytes& bytes, FunctionRef<bool(Cursor&)> root);

}  // namespace ov::platform::json
