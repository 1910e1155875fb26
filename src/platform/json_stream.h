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

#include "platform/function_ref.h"

namespace ov::platform::json {

/// The bytes of one document and the texts read out of it.  A text without
/// escapes is a view of the document's own bytes; one with escapes is
/// decoded once into an arena kept here.  Either way it stays valid, and in
/// place, for as long as the Bytes live.
class Bytes {
 public:
  /// What the parser may read past the end of the text.
  static constexpr std::size_t kPadding = 64;

  /// Takes `text` as the document.  When its capacity already leaves
  /// kPadding bytes after the text (as FileSystem::read arranges), the text
  /// is used where it is; otherwise it is copied once into a larger buffer.
  explicit Bytes(std::string text);
  ~Bytes();
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;

  std::string_view text() const { return {text_.data(), text_.size()}; }

  /// Bytes held in memory, the arena included.
  std::size_t footprint() const;

 private:
  friend class Cursor;
  friend bool read(Bytes&, FunctionRef<bool(class Cursor&)>);

  // Room for `size` decoded bytes plus the parser's overrun, at the end of
  // the arena; the arena is made on first use, as large as the document,
  // so nothing in it ever moves.
  char* arenaSpace();
  void arenaUsed(std::size_t size) { arenaUsed_ += size; }

  std::string text_;
  std::unique_ptr<char[]> arena_;
  std::size_t arenaCapacity_ = 0;
  std::size_t arenaUsed_ = 0;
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
/// parser behind it is one per thread, kept from one document to the next.
bool read(Bytes& bytes, FunctionRef<bool(Cursor&)> root);

}  // namespace ov::platform::json
