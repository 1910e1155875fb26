// Pickup over any bytes in an ask file: take gives exactly what reading
// the bytes as an ask URL gives, and the file is gone afterwards.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "asks/ask.h"
#include "check.h"

namespace {

constexpr const char* kId = "0C4A1B9E-5D2F-4E61-9A3B-7F0D2C8E6B15";

// A home of the fuzzer's own, so the container lies in it; it goes when the
// fuzzer ends.
std::filesystem::path makeHome() {
  static std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("ov-fuzz-take-" + std::to_string(::getpid()));
  std::filesystem::create_directories(home);
  ::setenv("HOME", home.c_str(), 1);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
  });
  return home;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ov::fuzz::require;
  static const std::filesystem::path home = makeHome();
  static const std::filesystem::path box = ov::Ask::box();
  const std::filesystem::path file = box / kId;
  std::filesystem::create_directories(box);
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), size);
  const auto taken = ov::Ask::take(std::string("orvalune://run?id=") + kId);
  require(taken == ov::Ask::read(ov::fuzz::text(data, size)), "take reads the file as an ask URL");
  require(!std::filesystem::exists(file), "take removes the file");
  return 0;
}
