// The fixed texts the extension shows, keyed by their English wording.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/bundle.h"

namespace ov::catalogue {

/// A text of the catalogue: its key and the note for its translators.
struct Text {
  std::string_view key;
  std::string_view comment;
};

inline constexpr Text onOrvalune{"On orvalune", "a badge on files that are uploaded"};
inline constexpr Text signIn{"Sign In to orvalune\u2026", ""};
inline constexpr Text uploading{"Uploading to orvalune\u2026", ""};
inline constexpr Text copyLink{"Copy orvalune Link", ""};
inline constexpr Text upload{"Upload to orvalune", ""};
inline constexpr Text uploadFiles{"Upload %lld Files to orvalune", "the count is 2 or more"};
inline constexpr Text library{"Library",
                              "the account's top level, where songs go when no folder is picked"};
inline constexpr Text newFolder{"New Folder\u2026", ""};
inline constexpr Text newFinalFolder{"New Final Folder\u2026", ""};
inline constexpr Text newVersion{"Upload as New Version of", "a submenu: the songs follow"};
inline constexpr Text chooseSong{"Choose Song\u2026", ""};
inline constexpr Text uploadHere{"Upload Here", "into the folder this submenu belongs to"};

/// The text as `bundle` translates it, or its key.
std::string localized(const platform::Bundle& bundle, const Text& text);

/// A counted text: its translation, or its key, with `count` in place of
/// the count placeholder ("%lld", or the positional "%1$lld").  A translation
/// is data, never a format: any other "%" sequence stays as it stands.
std::string localized(const platform::Bundle& bundle, const Text& text, std::int64_t count);

}  // namespace ov::catalogue
