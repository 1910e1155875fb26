// Which songs of the account a local file may be a new version of.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/records.h"
#include "state/shared_state.h"

namespace ov::OV {

/// The base name of a file name: without an audio extension, lower-cased,
/// "_" read as " ", stripped of trailing take, version and date marks
/// (repeatedly) and of " " and "-" at both ends, with runs of " " made one.
/// Possibly empty; always empty for a name longer than 1,024 bytes, which
/// no file system allows and which would cost the square of its length.
/// Any bytes are accepted.
std::string base(std::string_view name);

/// The songs whose names have the base name of `name`, largest `at` first,
/// songs with equal `at` in their order in `songs`.  Nothing when the base
/// name is empty.  Base names compare by canonical equivalence.
std::vector<Song> matches(std::string_view name, const std::vector<Song>& songs);

/// The same over the state's songs, with their base names worked out once
/// per state; gives indexes into `state.songs`.  `prepareBases` works them
/// out ahead of the first call.
std::vector<std::size_t> matches(std::string_view name, const SharedState& state);
void prepareBases(const SharedState& state);
/// Gives `to`, the same state laid out elsewhere, the base names of `from`.
void adoptBases(const SharedState& from, const SharedState& to);
/// Lets go of the base names kept from earlier states, which make the next
/// state's quicker to work out, once the states have stopped changing.
void forgetEarlierBases();

}  // namespace ov::OV
