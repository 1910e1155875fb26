// The host's input: bytes cut into lines in pieces of any size give the
// lines that cutting at every "\n" gives, and every line reads as a message
// or says why not.
#include <fuzzer/FuzzedDataProvider.h>

#include "check.h"
#include "finder/host_messages.h"
#include "finder/line_reader.h"
#include "platform/json.h"

namespace {

// The lines by the plain rule, a line past the limit shown as "!".
std::vector<std::string> expected(const std::string& input, std::size_t limit) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = input.find('\n', start)) != std::string::npos; start = end + 1) {
    out.push_back(end - start > limit ? "!" : input.substr(start, end - start));
  }
  if (start < input.size()) out.push_back(input.size() - start > limit ? "!" : input.substr(start));
  return out;
}

void read(std::string_view line) {
  std::string error;
  const auto message = ov::apps::readHostMessage(line, error);
  ov::fuzz::require(message.has_value() == error.empty(), "a line is a message or has a reason");
  if (!message) return;
  if (const auto* sync = std::get_if<ov::apps::Sync>(&*message)) {
    ov::platform::json::Document document;
    ov::fuzz::require(document.parse(sync->idJson).has_value(), "a sync's id is JSON");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::size_t limit = in.ConsumeIntegralInRange<std::size_t>(1, 256);
  const std::size_t piece = in.ConsumeIntegralInRange<std::size_t>(1, 64);
  const std::string input = in.ConsumeRemainingBytesAsString();

  ov::apps::LineReader reader(limit);
  std::vector<std::string> lines;
  const auto keep = [&](const ov::apps::InputLine& line) {
    lines.push_back(line.tooLong ? "!" : std::string(line.text));
    if (!line.tooLong) read(line.text);
  };
  for (std::size_t at = 0; at < input.size(); at += piece) {
    reader.feed(std::string_view(input).substr(at, piece));
    while (auto line = reader.next()) keep(*line);
  }
  if (auto line = reader.finish()) keep(*line);
  ov::fuzz::require(lines == expected(input, limit), "lines end at every line feed and only there");
  return 0;
}
