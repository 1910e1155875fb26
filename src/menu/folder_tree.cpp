// Eligible folders grouped by parent once, so that nesting them costs one
// pass instead of a scan of every folder for every folder.
#include "menu/folder_tree.h"

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/text.h"
#include "state/account_path.h"
#include "state/ov.h"

namespace ov::Menus {
namespace {

// Texts in the form in which paths are compared (canonically composed),
// viewing the state's own text where it is already in that form: deep
// folder chains hold many long paths, and a copy of each would double them.
class Keys {
 public:
  std::string_view of(std::string_view text) {
    const std::string_view composed = platform::text::nfc(text, scratch_);
    if (composed.data() == text.data()) return text;
    return owned_.emplace_back(composed);
  }

  std::string_view own(std::string text) { return owned_.emplace_back(platform::text::nfc(text)); }

 private:
  std::deque<std::string> owned_;  // stable addresses
  std::string scratch_;
};

}  // namespace

FolderTree::FolderTree(const SharedState& state) {
  const std::vector<Text>& folders = state.folders;
  groupOf_.assign(folders.size(), none);
  Keys keys;

  std::vector<std::string_view> self(folders.size());
  std::unordered_map<std::string_view, std::size_t> last;
  std::vector<std::size_t> eligible;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (OV::inInbox(folders[i]) || state.underFinal(folders[i])) continue;
    self[i] = keys.of(folders[i]);
    last[self[i]] = i;
    eligible.push_back(i);
  }
  anyEligible_ = !eligible.empty();

  std::unordered_map<std::string_view, std::size_t> groupOfParent;
  auto group = [&](std::string_view key) {
    auto [it, added] = groupOfParent.try_emplace(key, groups_.size());
    if (added) groups_.emplace_back();
    return it->second;
  };
  top_ = group("/");
  for (std::size_t i : eligible) {
    if (last[self[i]] != i) continue;
    const std::string parent = deletingLastPathComponent(folders[i]);
    // The parent is nearly always a prefix of the path: view it there.
    const std::string_view path = folders[i];
    const std::string_view key =
        path.starts_with(parent) ? keys.of(path.substr(0, parent.size())) : keys.own(parent);
    groups_[group(key)].push_back(i);
  }

  // A sort within each group gives the order a stable sort of the whole
  // list would give its members.
  const auto collator = platform::text::Collator::user();
  for (auto& members : groups_) {
    if (members.size() < 2) continue;
    std::vector<std::string_view> texts;
    texts.reserve(members.size());
    for (std::size_t i : members) texts.push_back(folders[i]);
    std::vector<std::size_t> sorted;
    sorted.reserve(members.size());
    for (std::size_t k : collator.sorted(texts)) sorted.push_back(members[k]);
    members = std::move(sorted);
  }

  destinations_.resize(folders.size());
  for (std::size_t i : eligible) {
    if (last[self[i]] != i) continue;
    auto it = groupOfParent.find(self[i]);
    if (it != groupOfParent.end()) groupOf_[i] = it->second;
    // Asks may outlive the state: they carry a copy, not a view of it.
    destinations_[i] = Text(std::string_view(folders[i]));
  }
}

}  // namespace ov::Menus
