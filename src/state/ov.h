// Constants, locations and text tests that the extension and the companion
// app agree on.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/file_url.h"

namespace ov::OV {

/// The shared group: team prefix, ".", application identifier.
std::string_view group();
/// The URL scheme of asks and of the run URL.
inline constexpr std::string_view scheme = "orvalune";
/// Posted when state.json was rewritten.
std::string_view changed();
/// Posted when looking.json was rewritten.
std::string_view look();
/// The audio file extensions, lower case, without the dot.
const std::unordered_set<std::string>& audio();

/// The group container.  Computed afresh at each use; creates nothing.
std::string home();
/// The list of folders the file manager shows.
std::string looking();
/// The private folder where each process of a file manager keeps the list
/// of the folders it shows; looking.json is their union.
std::string lookingLists();

/// Whether the URL names an audio file, by its last extension alone.
bool isAudio(const platform::FileUrl& url);
/// Whether the extension (without its dot), lower-cased, is in `audio()`.
bool isAudioExtension(std::string_view extension);

/// Whether an account path is the inbox "/incoming" or lies below it, in
/// any letter case.
bool inInbox(std::string_view path);

}  // namespace ov::OV
