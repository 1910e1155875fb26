// The state files of synthetic accounts, made once per run: several
// benchmarks work on the same account, and making a large one takes a
// second or two.
#pragma once

#include <cstdint>
#include <string>

#include "synth/synthetic_account.h"

namespace ov::bench {

/// The account's state text after `variant` saves.  The last few texts
/// are kept; the reference is good until the next call.
const std::string& stateText(const synth::Account& account, std::uint32_t variant);

}  // namespace ov::bench
