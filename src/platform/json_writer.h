// Writing compact JSON text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ov::platform::json {

/// Appends compact JSON to a string.  The caller keeps the structure right
/// (keys inside objects, commas are the writer's); a double that is not
/// finite or a text that is not UTF-8 makes the writer fail, and the text is
/// then not to be used.
class Writer {
 public:
  /// `escapeSlash` writes "/" as "\/", as some platform encoders do.
  explicit Writer(bool escapeSlash = false) : escapeSlash_(escapeSlash) {}

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  void key(std::string_view name);
  void string(std::string_view text);
  void boolean(bool value);
  void null();
  void integer(std::int64_t value);
  void unsignedInteger(std::uint64_t value);
  /// The shortest text that reads back to the same double, always with a
  /// fraction or an exponent so no reader takes it for an integer.
  void number(double value);

  bool ok() const { return ok_; }
  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void separate();

  std::string out_;
  std::vector<bool> first_;  // per open container: no element written yet
  bool afterKey_ = false;
  bool ok_ = true;
  bool escapeSlash_;
};

}  // namespace ov::platform::json
