// Reading JSON documents.  The parser validates the whole document before
// anything is read from it, so invalid JSON anywhere rejects it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ov::platform::json {

class Document;

/// One value inside a parsed document; valid while the document lives and
/// is not parsed again.
class Value {
 public:
  enum class Kind { null, boolean, number, string, array, object };

  Kind kind() const;
  bool isNull() const { return kind() == Kind::null; }

  std::optional<bool> boolean() const;
  /// Any number, as the nearest double.
  std::optional<double> number() const;
  /// A number whose value is whole and fits: 1, 1.0 and 1e2 are whole, 1.5
  /// is not.
  std::optional<std::int64_t> int64() const;
  std::optional<std::uint32_t> uint32() const;
  std::optional<std::string_view> string() const;

  /// The value of `key` in an object (the first, should it repeat), or
  /// nothing when this is not an object or has no such key.
  std::optional<Value> field(std::string_view key) const;

  /// Visits the elements of an array in order until `visit` returns false;
  /// false when this is not an array or a visit returned false.
  bool forEach(const std::function<bool(const Value&)>& visit) const;

  /// The number of elements of an array, 0 for anything else.
  std::size_t size() const;

 private:
  friend class Document;
  // The parser's own element handle, kept by value so that walking a
  // document allocates nothing.
  alignas(8) unsigned char handle_[16];
};

/// A parser with its buffers, reused from one document to the next.
class Document {
 public:
  Document();
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  /// Parses `bytes`; the root value, or nothing when they are not one valid
  /// JSON document in UTF-8.
  std::optional<Value> parse(std::string_view bytes);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ov::platform::json
