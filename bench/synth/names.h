// The names of a synthetic account: song titles, the marks that takes and
// versions add to them, folder names and links.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "synth/random.h"

namespace ov::synth::names {

/// One to three capitalised words.  About one title in ten holds a word
/// outside ASCII, half of those in decomposed form (as macOS file systems
/// give names), some in scripts without case.
std::string title(Random& random);

/// What takes, versions and dates add to a title: often nothing, else a
/// take number in parentheses, a version mark, a short date, or marks the
/// base name keeps ("_take 3", " Mix 2").
std::string decoration(Random& random);

/// An audio extension with its dot, mostly lower case.
std::string_view extension(Random& random);

/// The name of an account folder: a year, a working name such as "Stems",
/// or a title.
std::string folderName(Random& random, const std::vector<std::string>& titles);

/// A local music folder below /home/ann/Music, ending in "/".
std::string localFolder(Random& random, const std::vector<std::string>& titles);

/// `count` characters of [0-9A-Za-z], as a link id.
std::string base62(Random& random, std::size_t count);

/// A content digest's text: 64 lower-case hexadecimal digits.
std::string sha(Random& random);

}  // namespace ov::synth::names
