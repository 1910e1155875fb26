#include "common/output.h"

#include <cstdio>

namespace ov::apps {

void emit(const platform::json::Writer& line) {
  std::fwrite(line.text().data(), 1, line.text().size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void complain(const std::string& program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
  std::fflush(stderr);
}

}  // namespace ov::apps
