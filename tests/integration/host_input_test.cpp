// The host's standard input at its limits: what ends a line, lines far
// longer than any real message, and error lines that must stay one line.
#include <gtest/gtest.h>

#include "integration/program_fixture.h"

namespace ov {
namespace {

using HostInput = testing::ProgramFixture;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    out.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

TEST_F(HostInput, OnlyALineFeedEndsALine) {
  auto finder = host();
  // Text that other line readers take for line ends, inside valid strings,
  // and a line that ends with CR LF.
  const struct {
    const char* id;
    const char* end;
  } cases[] = {
      {"para\u2029graph", "\n"},
      {"line\u2028separator", "\n"},
      {"next\u0085line", "\n"},
      {"crlf", "\r\n"},
  };
  for (const auto& c : cases) {
    finder->write(std::string(R"({"msg":"sync","id":")") + c.id + "\"}" + c.end);
    EXPECT_EQ(finder->readLine(), std::string(R"({"event":"synced","id":")") + c.id + "\"}");
  }
  finder->closeInput();
  EXPECT_EQ(finder->wait(), 0);
  EXPECT_EQ(finder->errors(), "");
}

TEST_F(HostInput, AnOverLongLineGetsOneErrorAndTheHostGoesOn) {
  // No allocation may come near the size of the line.
  env["ASAN_OPTIONS"] = "max_allocation_size_mb=64";
  auto finder = host();
  const std::string huge = R"({"msg":"sync","id":")" + std::string(100'000'000, 'x') + "\"}\n";
  finder->write(huge);
  EXPECT_TRUE(sync(*finder, "after").empty());
  finder->write(huge);
  finder->write("\n");
  EXPECT_TRUE(sync(*finder, "again").empty());
  finder->closeInput();
  EXPECT_EQ(finder->wait(), 0);
  EXPECT_EQ(lines(finder->errors()), (std::vector<std::string>{
                                         "orvalune-finder: line 1: longer than 16777216 bytes",
                                         "orvalune-finder: line 3: longer than 16777216 bytes",
                                         "orvalune-finder: line 4: not a JSON document",
                                     }));
}

TEST_F(HostInput, AnErrorLineStaysOneLineWhateverTheInputHolds) {
  auto finder = host();
  const char* bad[] = {
      R"({"msg":"begin","url":"x\norvalune-finder: line 9: forged"})",
      R"({"msg":"begin","url":"a\rb\u0000c\u001bd\u007fe\u0085f\u2028g"})",
      R"({"msg":"\n"})",
  };
  for (const char* line : bad) finder->writeLine(line);
  EXPECT_TRUE(sync(*finder, "end").empty());
  finder->closeInput();
  EXPECT_EQ(finder->wait(), 0);
  EXPECT_EQ(
      lines(finder->errors()),
      (std::vector<std::string>{
          R"(orvalune-finder: line 1: "url" is not a file URL: x\norvalune-finder: line 9: forged)",
          R"(orvalune-finder: line 2: "url" is not a file URL: a\rb\x00c\x1bd\x7fe\u0085f\u2028g)",
          R"(orvalune-finder: line 3: unknown message "\n")",
      }));
}

}  // namespace
}  // namespace ov
