// The final-folder tests on account paths.
#include <string>
#include <unordered_set>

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

// The final folders in comparable form, made once per state, as a set: a
// test then costs a lookup for the path and one for each folder above it,
// however many final folders there are.
struct FoldedFinals {
  explicit FoldedFinals(const SharedState& state) {
    if (!state.finals) return;
    entries.reserve(state.finals->size());
    for (const auto& entry : *state.finals) entries.insert(folded(entry));
  }
  std::unordered_set<std::string> entries;
};

const std::unordered_set<std::string>& finalsOf(const SharedState& state) {
  return state.derived<FoldedFinals>().entries;
}

}  // namespace

bool SharedState::isFinal(std::string_view path) const {
  if (!finals || finals->empty()) return false;
  return finalsOf(*this).count(folded(path)) != 0;
}

// A final folder g holds p when p is g, or begins with g and one "/" that
// ends a whole character: each "/" of p is tried as the end of such a g.
bool SharedState::underFinal(std::string_view path) const {
  if (!finals || finals->empty()) return false;
  const auto& entries = finalsOf(*this);
  const std::string p = folded(path);
  if (entries.count(p) != 0) return true;
  for (std::size_t slash = p.find('/'); slash != std::string::npos;
       slash = p.find('/', slash + 1)) {
    const std::string g = p.substr(0, slash);
    if (entries.count(g) == 0) continue;
    // Only a mark after the "/" can join it into one character.
    const bool wholeCharacter = slash + 1 == p.size() ||
                                static_cast<unsigned char>(p[slash + 1]) < 0x80 ||
                                platform::text::hasPrefix(p, g + '/');
    if (wholeCharacter) return true;
  }
  return false;
}

bool SharedState::inFinal(std::string_view path) const {
  return underFinal(deletingLastPathComponent(path));
}

}  // namespace ov
