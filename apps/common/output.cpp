#include "common/output.h"

#include <glib.h>

#include <cstdio>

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

void complain(const std::string& program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
  std::fflush(stderr);
}

}  // namespace ov::apps
