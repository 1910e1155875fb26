// A loaded state laid out in one block of memory that other processes of
// the user map where it was made, so that a second file-manager process
// answers from the first one's load instead of loading the file again.
//
// The block holds the records and the upload index as they lie in memory,
// their texts beside them, every pointer in it valid at the block's address.
// A block is untrusted input: it is checked in full before a state views
// it, and any fault in it makes it no snapshot at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace ov {

struct SharedState;

namespace snapshot {

/// The bytes a snapshot of `state` takes.
std::size_t size(const SharedState& state);

/// Lays out `state` with its upload index in `block`, which holds
/// `size(state)` bytes at the address where it will be read.  `content`
/// stands for the state: the platform::contentHash of the text it was read
/// from, since the same bytes make the same state.
void write(const SharedState& state, std::uint64_t content, std::span<char> block);

/// A state that views the snapshot in `block`, or nothing when the block is
/// not one of this build, at this address, of `content`, or anything in it
/// lies out of place.  `hold` keeps the block where it is for the state's
/// life.
std::shared_ptr<const SharedState> read(std::span<const char> block, std::uint64_t content,
                                        std::shared_ptr<const void> hold);

}  // namespace snapshot
}  // namespace ov
