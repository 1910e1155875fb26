// The ask URL reader and writer agree both ways: a URL that reads as an ask
// reads back from the ask's own URL to the same ask, and any ask made from
// the input reads back from its URL.
#include <fuzzer/FuzzedDataProvider.h>

#include "asks/ask.h"
#include "check.h"

namespace {

ov::Ask anyAsk(FuzzedDataProvider& in) {
  const auto files = [&] {
    std::vector<std::string> out(in.ConsumeIntegralInRange<std::size_t>(0, 4));
    for (auto& file : out) file = in.ConsumeRandomLengthString(64);
    return out;
  };
  switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0:
      return ov::Ask::upload(files(), in.ConsumeRandomLengthString(64));
    case 1:
      return ov::Ask::version(in.ConsumeRandomLengthString(64), in.ConsumeRandomLengthString(64));
    case 2:
      return ov::Ask::pick(in.ConsumeRandomLengthString(64));
    case 3:
      return ov::Ask::copy(in.ConsumeRandomLengthString(64));
    case 4:
      return ov::Ask::newFolder(files(), in.ConsumeBool());
    default:
      return ov::Ask::signIn();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ov::fuzz::require;
  if (const auto ask = ov::Ask::read(ov::fuzz::text(data, size))) {
    const auto back = ov::Ask::read(ask->url());
    require(back == ask, "the URL of an ask that was read reads back to it");
  }
  FuzzedDataProvider in(data, size);
  const ov::Ask made = anyAsk(in);
  require(ov::Ask::read(made.url()) == made, "the URL of any ask reads back to it");
  return 0;
}
