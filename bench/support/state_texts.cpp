#include "support/state_texts.h"

#include <deque>
#include <utility>

namespace ov::bench {

const std::string& stateText(const synth::Account& account, std::uint32_t variant) {
  // Enough for the two variants of the three accounts a suite moves
  // between, without holding every account of the run.
  constexpr std::size_t kKept = 6;
  static std::deque<std::pair<std::string, std::string>> kept;
  const std::string key = account.shape().name + "#" + std::to_string(variant);
  for (const auto& [name, text] : kept) {
    if (name == key) return text;
  }
  if (kept.size() == kKept) kept.pop_front();
  kept.emplace_back(key, account.json(variant));
  return kept.back().second;
}

}  // namespace ov::bench
