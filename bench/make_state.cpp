// ov_make_state: writes a synthetic account's state.json to standard output,
// or the local folders a host shows, or the file a menu is opened for.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "synth/synthetic_account.h"

namespace {

int usage(const std::string& why) {
  std::string sizes;
  for (const auto& size : ov::synth::Shape::sizes()) sizes += (sizes.empty() ? "" : "|") + size;
  std::fprintf(stderr,
               "ov_make_state: %s\n"
               "usage: ov_make_state %s[-finals|-samebase] [VARIANT | --shown | --selected]\n",
               why.c_str(), sizes.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return usage("say the size, and optionally what to write");
  auto shape = ov::synth::Shape::named(argv[1]);
  if (!shape) return usage(std::string("unknown size \"") + argv[1] + "\"");
  // A missing second argument becomes the text "0", so the default state goes through the same
  // parsing below as a typed variant.
  const std::string_view what = argc == 3 ? argv[2] : "0";
  const ov::synth::Account account(*shape);
  if (what == "--shown") {
    for (const auto& folder : account.shownFolders()) std::printf("%s\n", folder.c_str());
  } else if (what == "--selected") {
    std::printf("%s\n", account.selectedFile().c_str());
  } else {
    std::uint32_t variant = 0;
    const auto [end, error] = std::from_chars(what.data(), what.data() + what.size(), variant);
    // from_chars stops at the first character that is no digit, so "12x" gives 12 without an error
    // and only the comparison of `end` turns it down. An empty text, a minus sign or a number
    // beyond 32 bits comes back as an error.
    if (error != std::errc() || end != what.data() + what.size()) {
      return usage("the variant is a whole number from 0, not \"" + std::string(what) + "\"");
    }
    const std::string text = account.json(variant);
    // fwrite may leave text in stdio's buffer, so a full disk can show only at the flush; without
    // that check a cut state would still exit with 0.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout)) {
      std::fprintf(stderr, "ov_make_state: cannot write the state to standard output\n");
      return 1;
    }
  }
  return 0;
}
