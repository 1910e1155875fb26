// The menu builder over a random state and selection: the menu is valid
// JSON as the host writes it, every tag stands for one of its asks, and
// every ask reads back from its URL.
#include <fuzzer/FuzzedDataProvider.h>

#include "check.h"
#include "finder/menu_json.h"
#include "menu/menus.h"
#include "platform/json.h"

namespace {

// Pieces that collide and nest: equal names in other forms (composed and
// decomposed, other case), path syntax, digits for the natural order.
constexpr const char* kPieces[] = {"a",  "b",  "é", "e\u0301", "E", "/",  "Song", " ", "1",
                                   "10", "02", "ß", "\u2029",  "…", "\"", "\\",   ".", ".."};
// ".wav" and ".WAV" differ only in case, "" leaves a name without an extension, and "/" makes a
// path that ends like a folder's.
constexpr const char* kExtensions[] = {".wav", ".mp3", ".WAV", ".txt", "", ".aiff", "/"};

// Joins up to `most` pieces, possibly none. Once the input runs out, range draws return their
// minimum, so the loops here end however short the input is.
std::string text(FuzzedDataProvider& in, std::size_t most = 4) {
  std::string out;
  for (std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, most); n > 0; --n) {
    out += in.PickValueInArray(kPieces);
  }
  return out;
}

// Starts with "/" and is never empty. A component may itself be empty or hold a "/", so "//" and
// "/a/b" can each come from a single round.
std::string accountPath(FuzzedDataProvider& in) {
  std::string out;
  for (std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 3); n > 0; --n) {
    out += "/" + text(in, 2);
  }
  return out.empty() ? "/" : out;
}

// Local paths may be any bytes on Linux, UTF-8 or not.
std::string localPath(FuzzedDataProvider& in) {
  std::string name = in.ConsumeBool() ? text(in) : in.ConsumeRandomLengthString(12);
  return "/m/" + name + in.PickValueInArray(kExtensions);
}

// Reuses entries of `selected` for some uploads and busy files, since random paths alone would
// seldom match the selection.
ov::SharedState state(FuzzedDataProvider& in, const std::vector<std::string>& selected) {
  ov::SharedState s;
  // Signed out for one value in eight, and also when the input has run out, as the draw is then 0.
  s.signedIn = in.ConsumeIntegralInRange(0, 7) != 0;
  const auto count = [&] { return in.ConsumeIntegralInRange<std::size_t>(0, 6); };
  for (std::size_t n = count(); n > 0; --n) s.folders.push_back(accountPath(in));
  // Absent finals and an empty list of finals are different states, and both are drawn.
  if (in.ConsumeBool()) {
    s.finals.emplace();
    for (std::size_t n = count(); n > 0; --n) {
      // The emptiness test must come before the index draw: with no folders, size() - 1 would wrap
      // around. The other branch can name a final folder that is not in `folders`.
      s.finals->push_back(
          in.ConsumeBool() && !s.folders.empty()
              ? s.folders[in.ConsumeIntegralInRange<std::size_t>(0, s.folders.size() - 1)]
              : accountPath(in));
    }
  }
  const auto file = [&] {
    return in.ConsumeBool() && !selected.empty()
               ? selected[in.ConsumeIntegralInRange<std::size_t>(0, selected.size() - 1)]
               : localPath(in);
  };
  for (std::size_t n = count(); n > 0; --n) {
    // The path and the name are drawn apart, so a song's name need not match the end of its path.
    const std::string path = accountPath(in) + "/" + text(in, 2) + ".wav";
    s.songs.push_back({path, text(in, 3) + in.PickValueInArray(kExtensions),
                       in.ConsumeFloatingPoint<double>(), std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt});
  }
  for (std::size_t n = count(); n > 0; --n) {
    // The first draw decides whether the stale flag is there at all, the second its value: absent,
    // true or false.
    s.uploads.push_back({file(), 1, 0, accountPath(in), "l", 0,
                         in.ConsumeBool() ? std::optional<bool>(in.ConsumeBool()) : std::nullopt});
  }
  if (in.ConsumeIntegralInRange(0, 7) == 0) s.busy.push_back(file());
  if (in.ConsumeBool()) s.lang = in.ConsumeBool() ? "de" : "xx";
  return s;
}

// Every tag of the menu, without recursion.
std::vector<std::int64_t> tags(const ov::platform::Menu& root) {
  // The pointers borrow from `root`, which must outlive the walk. The last submenu found is
  // visited first, so tags don't come out in menu order and the caller sorts them.
  std::vector<std::int64_t> out;
  std::vector<const ov::platform::Menu*> pending{&root};
  while (!pending.empty()) {
    const ov::platform::Menu* menu = pending.back();
    pending.pop_back();
    for (const auto& item : menu->items) {
      if (item.tag) out.push_back(*item.tag);
      if (item.submenu) pending.push_back(item.submenu.get());
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ov::fuzz::require;
  FuzzedDataProvider in(data, size);
  std::vector<std::string> paths(in.ConsumeIntegralInRange<std::size_t>(0, 4));
  for (auto& path : paths) path = localPath(in);
  const ov::SharedState account = state(in, paths);
  std::vector<ov::platform::FileUrl> selection;
  for (const auto& path : paths) selection.push_back(ov::platform::FileUrl::fromPath(path));

  static const int receiver = 0;
  // Only the address of `receiver` is handed over; its value plays no part here.
  const auto built =
      ov::Menus::build(selection, account, ov::platform::Image{"MenuTile", "/r/MenuTile.png"},
                       &receiver, std::string("run:"));
  if (!built.menu) {
    require(built.asks.empty(), "no menu, no asks");
    return 0;
  }
  ov::platform::json::Writer w;
  ov::apps::writeMenu(w, *built.menu);
  require(w.ok(), "the menu can be written as JSON");
  ov::platform::json::Document document;
  require(document.parse(w.text()).has_value(), "the menu's JSON reads back");

  std::vector<std::int64_t> seen = tags(*built.menu);
  std::sort(seen.begin(), seen.end());
  // With equal sizes and a sorted list, matching each tag to its position rules out gaps and
  // repeats: 2, 0, 1 passes as 0, 1, 2, while 0, 0, 2 fails at index 1.
  require(seen.size() == built.asks.size(), "one tag per ask");
  for (std::size_t i = 0; i < seen.size(); ++i) {
    require(seen[i] == static_cast<std::int64_t>(i), "the tags are the asks' indexes");
  }
  for (const auto& ask : built.asks) {
    require(ov::Ask::read(ask.url()) == ask, "every ask reads back from its URL");
  }
  return 0;
}
