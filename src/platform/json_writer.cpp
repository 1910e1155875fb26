#include "platform/json_writer.h"

#include <charconv>
#include <cmath>

#include "platform/text.h"

namespace ov::platform::json {

void Writer::separate() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) out_ += ',';
    first_.back() = false;
  }
}

void Writer::beginObject() {
  separate();
  out_ += '{';
  first_.push_back(true);
}

void Writer::endObject() {
  out_ += '}';
  first_.pop_back();
}

void Writer::beginArray() {
  separate();
  out_ += '[';
  first_.push_back(true);
}

void Writer::endArray() {
  out_ += ']';
  first_.pop_back();
}

void Writer::key(std::string_view name) {
  string(name);
  out_ += ':';
  afterKey_ = true;
}

void Writer::string(std::string_view text) {
  separate();
  // JSON text is Unicode: bytes that are not UTF-8 have no form in it.
  if (!text::isUtf8(text)) ok_ = false;
  static constexpr char hex[] = "0123456789abcdef";
  out_ += '"';
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out_ += "\\\"";
        break;
      case '\\':
        out_ += "\\\\";
        break;
      case '\n':
        out_ += "\\n";
        break;
      case '\r':
        out_ += "\\r";
        break;
      case '\t':
        out_ += "\\t";
        break;
      case '\b':
        out_ += "\\b";
        break;
      case '\f':
        out_ += "\\f";
        break;
      case '/':
        if (escapeSlash_) out_ += '\\';
        out_ += '/';
        break;
      default:
        if (c < 0x20) {
          out_ += "\\u00";
          out_ += hex[c >> 4];
          out_ += hex[c & 0xF];
        } else {
          out_ += ch;
        }
    }
  }
  out_ += '"';
}

void Writer::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
}

void Writer::null() {
  separate();
  out_ += "null";
}

void Writer::integer(std::int64_t value) {
  separate();
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, result.ptr);
}

void Writer::unsignedInteger(std::uint64_t value) {
  separate();
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, result.ptr);
}

void Writer::number(double value) {
  separate();
  if (!std::isfinite(value)) {
    ok_ = false;
    return;
  }
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  out_ += text;
  // The shortest form of a whole double is an integer literal ("-0",
  // "18446744073709552000"); a reader may take that for an integer, lose
  // the sign of zero or refuse it as too large.  A fraction keeps it a double.
  if (text.find_first_of(".e") == std::string_view::npos) out_ += ".0";
}

}  // namespace ov::platform::json
