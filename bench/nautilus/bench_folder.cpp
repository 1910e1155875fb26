/*
 * Works out the measured folder's paths from a synthetic account, then fills that folder on disk.
 * benchFolder does string work only; makeBenchFolder takes its result, gathers the names uploaded
 * into the folder over the given states and adds made-up names up to the wanted count. It checks
 * the uploads before it touches the disk, so a refusal there leaves nothing half made. Files
 * already in the folder under other names stay.
 */
#include "nautilus/bench_folder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include "platform/json.h"

namespace ov::bench {
namespace {

// Names no upload of a synthetic account takes (they start with a track
// number, a title word or a year).
std::string someName(std::size_t i) {
  char name[32];
  std::snprintf(name, sizeof name, "Rough Mix %03zu.wav", i);
  return name;
}

std::string otherName(std::size_t i) {
  char name[32];
  std::snprintf(name, sizeof name, "Bounce %04zu.flac", i);
  return name;
}

std::set<std::string> uploadsIn(const std::string& folder, const std::string& state) {
  platform::json::Document document;
  auto root = document.parse(state);
  auto uploads = root ? root->field("uploads") : std::nullopt;
  if (!uploads) throw std::runtime_error("a state to make the folder from is not one");
  std::set<std::string> names;
  uploads->forEach([&](const platform::json::Value& upload) {
    auto file = upload.field("file");
    auto path = file ? file->string() : std::nullopt;
    // Keeps only files directly in the folder, whose path ends with "/": for "/a/b/", "/a/b/c.wav"
    // gives "c.wav", while "/a/b/c/d.wav" has a further slash and is passed over.
    if (path && path->substr(0, folder.size()) == folder &&
        path->find('/', folder.size()) == std::string_view::npos) {
      names.emplace(path->substr(folder.size()));
    }
    return true;
  });
  return names;
}

}  // namespace

BenchFolder benchFolder(const synth::Account& account) {
  BenchFolder folder;
  folder.path = account.shownFolders().front();
  // The final slash goes first, or rfind would find it instead of the one before the name: "/a/b/"
  // becomes "/a/b", which splits into "/a/" and "b".
  const std::string inner = folder.path.substr(0, folder.path.size() - 1);
  folder.parent = inner.substr(0, inner.rfind('/') + 1);
  folder.name = inner.substr(folder.parent.size());
  folder.smallName = "Sketches";
  folder.small = folder.parent + folder.smallName + "/";
  folder.selected = account.selectedFile().substr(folder.path.size());
  folder.somePattern = "Rough Mix *";
  // The names are typed as patterns of "Select Items Matching", where * and
  // ? match anything, and the keyboard types ASCII only.
  for (const std::string* name : {&folder.name, &folder.selected}) {
    for (char c : *name) {
      // Where char is signed, the bytes of a non-ASCII letter are negative and fail the first
      // test; where it is unsigned, they fail the second.
      if (c < 0x20 || c > 0x7e || c == '*' || c == '?') {
        throw std::runtime_error("the name \"" + *name + "\" cannot be typed as a pattern");
      }
    }
  }
  if (folder.name == folder.smallName) throw std::runtime_error("the folder is named Sketches");
  return folder;
}

void makeBenchFolder(const BenchFolder& folder, const std::vector<std::string>& states) {
  std::set<std::string> names;
  for (const auto& state : states) names.merge(uploadsIn(folder.path, state));
  for (const auto& name : names) {
    // A clash would be counted once in the set, and an upload called "Rough Mix ..." could make
    // the pattern match more than `some` files.
    if (name.rfind("Rough Mix ", 0) == 0 || name.rfind("Bounce ", 0) == 0) {
      throw std::runtime_error("an upload takes a name kept for the other files: " + name);
    }
  }
  if (names.size() + folder.some > folder.files) {
    throw std::runtime_error(std::to_string(names.size()) + " uploads leave no room in the folder");
  }
  for (std::size_t i = 1; i <= folder.some; ++i) names.insert(someName(i));
  // Runs on the size of the set, not on `i`: with 2,000 files wanted, 500 of them "Rough Mix", 300
  // uploads leave 1,200 to add here.
  for (std::size_t i = 1; names.size() < folder.files; ++i) names.insert(otherName(i));

  std::filesystem::create_directories(folder.path);
  std::filesystem::create_directories(folder.small);
  for (std::size_t i = 1; i <= folder.smallFiles; ++i) {
    std::ofstream out(folder.small + "Sketch " + std::to_string(i) + ".wav", std::ios::binary);
    out.write("RIFF", 4);
  }
  // Audio by name; the bytes only make the files non-empty, as GIO calls
  // an empty file "application/x-zerosize" whatever its name.
  std::string bytes(4096, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
  for (const auto& name : names) {
    std::ofstream out(folder.path + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The flush brings out a failed open or write while it can still be reported; the destructor
    // would close the file silently.
    if (!out.flush()) throw std::runtime_error("cannot write " + folder.path + name);
  }
}

}  // namespace ov::bench
