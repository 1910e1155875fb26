#include "common/output.h"

#include <glib.h>

#include <cstdio>
#include <string_view>

namespace ov::apps {

namespace {

bool flushScheduled = false;

gboolean flushOutput(gpointer) {
  flushScheduled = false;
  std::fflush(stdout);
  return G_SOURCE_REMOVE;
}

}  // namespace

void emit(const platform::json::Writer& line) {
  std::fwrite(line.text().data(), 1, line.text().size(), stdout);
  std::fputc('\n', stdout);
  if (!flushScheduled) {
    flushScheduled = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, flushOutput, nullptr, nullptr);
  }
}

void emitNow(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

namespace {

// The text with every control character written as an escape: \n, \r and
// \t as such, other C0 controls, DEL and bytes that start no UTF-8
// character as \xNN, C1 controls and U+2028, U+2029 as \uNNNN.  The C1
// controls (NEL among them) and the two separators end a line for some
// readers too.
std::string escapingControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char escaped[16];
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const gunichar code =
        g_utf8_get_char_validated(text.data() + i, static_cast<gssize>(text.size() - i));
    if (c == '\n' || c == '\r' || c == '\t') {
      out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
      ++i;
    } else if (c < 0x20 || c == 0x7F || code == static_cast<gunichar>(-1) ||
               code == static_cast<gunichar>(-2)) {
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
      ++i;
    } else {
      const std::size_t length =
          static_cast<std::size_t>(g_utf8_next_char(text.data() + i) - (text.data() + i));
      if ((code >= 0x80 && code <= 0x9F) || code == 0x2028 || code == 0x2029) {
        std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(code));
        out += escaped;
      } else {
        out.append(text.substr(i, length));
      }
      i += length;
    }
  }
  return out;
}

}  // namespace

void complain(const std::string& program, const std::string& message) {
  // One error, one line: the message may quote input, which may hold line
  // breaks and terminal controls.
  const std::string line = program + ": " + escapingControls(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace ov::apps
