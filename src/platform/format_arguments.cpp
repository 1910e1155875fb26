/*
 * Finds the conversions in a format text and compares those of two texts. A scan from left to
 * right hands each "%" that is not part of "%%" to a parser, whose reported length tells the scan
 * where to go on. Sorting by position then lets a translation reorder its arguments and still
 * match its key.
 */
#include "platform/format_arguments.h"

#include <algorithm>
#include <optional>

namespace ov::platform {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The conversion that starts at text[at], a "%": its length in bytes and
// whether it names its position, or nothing when none starts there.
struct Conversion {
  std::size_t length = 0;
  int position = 0;  // 0 when it takes the next argument
  std::string written;
};

std::optional<Conversion> conversionAt(std::string_view text, std::size_t at) {
  std::size_t i = at + 1;
  Conversion out;
  // "%2$": a position, only when the digits are followed by "$".
  std::size_t digits = i;
  while (digits < text.size() && isDigit(text[digits])) ++digits;
  // At most five digits, so `stoi` can't overflow. A longer run is taken as a width, and the "$"
  // after it then rejects the conversion.
  if (digits > i && digits < text.size() && text[digits] == '$' && digits - i < 6) {
    out.position = std::stoi(std::string(text.substr(i, digits - i)));
    if (out.position == 0) return std::nullopt;
    i = digits + 1;
  }
  const std::size_t from = i;
  while (i < text.size() && std::string_view("-+ #0'").find(text[i]) != std::string_view::npos) ++i;
  while (i < text.size() && (isDigit(text[i]) || text[i] == '*')) ++i;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && (isDigit(text[i]) || text[i] == '*')) ++i;
  }
  // Two-letter lengths come first: taking "l" from "lld" would leave "ld", and "l" is no
  // conversion letter.
  for (std::string_view length : {"hh", "ll", "h", "l", "q", "L", "z", "t", "j"}) {
    if (text.substr(i).starts_with(length)) {
      i += length.size();
      break;
    }
  }
  if (i >= text.size() ||
      std::string_view("diouxXDOUeEfFgGaAcCsSpn@").find(text[i]) == std::string_view::npos) {
    return std::nullopt;
  }
  ++i;
  out.written = std::string(text.substr(from, i - from));
  out.length = i - at;
  return out;
}

}  // namespace

std::vector<FormatArgument> formatArguments(std::string_view text) {
  std::vector<FormatArgument> out;
  int next = 1;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '%') {
      ++i;
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '%') {
      i += 2;
      continue;
    }
    auto conversion = conversionAt(text, i);
    if (!conversion) {
      // Steps over the "%" alone, so in "100% %d" the second "%" is still found.
      ++i;
      continue;
    }
    // Only unnumbered conversions advance `next`: "%2$@ %d" gives "@" position 2 and "d" position
    // 1.
    const int position = conversion->position ? conversion->position : next++;
    out.push_back({position, std::move(conversion->written)});
    i += conversion->length;
  }
  std::stable_sort(out.begin(), out.end());
  return out;
}

bool sameFormatArguments(std::string_view key, std::string_view translation) {
  if (key.find('%') == std::string_view::npos && translation.find('%') == std::string_view::npos) {
    return true;
  }
  return formatArguments(key) == formatArguments(translation);
}

}  // namespace ov::platform
