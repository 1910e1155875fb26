// The folder GNOME Files is measured in: the account's first shown folder,
// holding the files of every upload made into it over the saves of a run,
// and as many more audio files as make it 2,000.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "synth/synthetic_account.h"

namespace ov::bench {

struct BenchFolder {
  std::string path;    // ends with "/"
  std::string name;    // its last component
  std::string parent;  // the folder that holds it, ends with "/"
  /// A folder beside it with a few audio files, none uploaded: where
  /// Nautilus's own part of going in and out is small.
  std::string small;
  std::string smallName;
  std::size_t smallFiles = 10;
  /// The account's selected file (an upload in every state): the file of
  /// the one-file menu.
  std::string selected;
  /// A pattern of Nautilus's "Select Items Matching" (its own * and ?) that
  /// matches exactly `some` of the folder's files, none of them uploads.
  std::string somePattern;
  std::size_t some = 500;
  std::size_t files = 2000;
};

/// The folder of the account, by name only.  Throws std::runtime_error
/// when a name to type into Nautilus is not printable ASCII.
BenchFolder benchFolder(const synth::Account& account);

/// Makes the folder on disk, with the files of the uploads into it in any
/// of `states` (state.json texts).  Throws std::runtime_error when it
/// cannot, or when the uploads leave no room for the other files.
void makeBenchFolder(const BenchFolder& folder, const std::vector<std::string>& states);

}  // namespace ov::bench
