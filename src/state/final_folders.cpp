// The final-folder tests on account paths.
#include <vector>

#include "platform/text.h"
#include "state/account_path.h"
#include "state/shared_state.h"

namespace ov {
namespace {

// The comparable form of an account path: lower-cased, then composed, so
// that equality and prefix tests on it are canonical equivalence.
std::string folded(std::string_view path) {
  return platform::text::nfc(platform::text::lower(path));
}

// The final folders in comparable form, made once per state.
struct FoldedFinals {
  explicit FoldedFinals(const SharedState& state) {
    if (!state.finals) return;
    entries.reserve(state.finals->size());
    for (const auto& entry : *state.finals) entries.push_back(folded(entry));
  }
  std::vector<std::string> entries;
};

const std::vector<std::string>& finalsOf(const SharedState& state) {
  return state.derived<FoldedFinals>().entries;
}

}  // namespace

bool SharedState::isFinal(std::string_view path) const {
  if (!finals || finals->empty()) return false;
  const std::string p = folded(path);
  for (const auto& g : finalsOf(*this)) {
    if (g == p) return true;
  }
  return false;
}

bool SharedState::underFinal(std::string_view path) const {
  if (!finals || finals->empty()) return false;
  const std::string p = folded(path);
  for (const auto& g : finalsOf(*this)) {
    if (g == p) return true;
    if (p.size() > g.size() && p[g.size()] == '/' && platform::text::hasPrefix(p, g + '/')) {
      return true;
    }
  }
  return false;
}

bool SharedState::inFinal(std::string_view path) const {
  return underFinal(deletingLastPathComponent(path));
}

}  // namespace ov
