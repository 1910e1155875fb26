// Texts of the shared state.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace ov {

/// An immutable text of the shared state, in 16 bytes.
///
/// A text read from the state file views the bytes that its state keeps: it
/// is valid for as long as that state lives, which is how the core uses
/// records (through the state that holds them).  Reading a large state thus
/// makes no copy of its texts.  A text made from a std::string, a view or a
/// literal owns a copy of its bytes, shared between its copies, and lives on
/// its own: states built by hand need no storage of their own.
class Text {
 public:
  Text() noexcept = default;
  Text(std::string_view text);  // NOLINT: any text converts, as a copy
  Text(const std::string& text) : Text(std::string_view(text)) {}  // NOLINT
  Text(const char* text) : Text(std::string_view(text)) {}         // NOLINT

  /// A text that views `bytes` without owning them: the caller keeps the
  /// bytes alive for as long as the text and its copies are used.
  static Text borrowed(std::string_view bytes) noexcept {
    Text text;
    text.data_ = bytes.data();
    text.size_ = static_cast<std::uint32_t>(bytes.size());
    return text;
  }

  Text(const Text& other) noexcept;
  Text(Text&& other) noexcept;
  Text& operator=(const Text& other) noexcept;
  __attribute__((always_inline)) Text& operator=(Text&& other) noexcept {
    if (this != &other) {
      release();
      data_ = other.data_;
      size_ = other.size_;
      owned_ = other.owned_;
      other.data_ = "";
      other.size_ = 0;
      other.owned_ = 0;
    }
    return *this;
  }
  // Inline, so that the texts of a state read from a file, which own
  // nothing, cost no call to copy, move or drop.
  ~Text() { release(); }

  /// Whether this text views bytes within `area` and owns nothing: the
  /// check of a text that another process laid out.
  bool borrowsWithin(std::string_view area) const noexcept {
    const auto at = reinterpret_cast<std::uintptr_t>(data_);
    const auto begin = reinterpret_cast<std::uintptr_t>(area.data());
    return owned_ == 0 && at >= begin && at - begin <= area.size() &&
           size_ <= area.size() - (at - begin);
  }

  std::string_view view() const noexcept { return {data_, size_}; }
  operator std::string_view() const noexcept { return view(); }  // NOLINT
  explicit operator std::string() const { return std::string(view()); }
  std::string str() const { return std::string(view()); }

  const char* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }

  friend bool operator==(const Text& a, const Text& b) noexcept { return a.view() == b.view(); }
  friend bool operator==(const Text& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const Text& a, const char* b) noexcept { return a.view() == b; }
  friend bool operator==(const Text& a, const std::string& b) noexcept { return a.view() == b; }
  friend std::strong_ordering operator<=>(const Text& a, const Text& b) noexcept {
    return a.view() <=> b.view();
  }
  friend std::strong_ordering operator<=>(const Text& a, std::string_view b) noexcept {
    return a.view() <=> b;
  }

 private:
  void release() noexcept {
    if (owned_) releaseBlock();
  }
  void releaseBlock() noexcept;

  const char* data_ = "";
  std::uint32_t size_ = 0;
  std::uint32_t owned_ = 0;  // 1 when data_ follows a shared block of our own
};

std::ostream& operator<<(std::ostream& out, const Text& text);

}  // namespace ov

template <>
struct std::hash<ov::Text> {
  std::size_t operator()(const ov::Text& text) const noexcept {
    return std::hash<std::string_view>()(text.view());
  }
};
