// ov_save_loop A B COUNT [PAUSE_MS]: saves the states in the files A and B
// alternately, COUNT saves in all, each as the companion's save does it
// (written whole, then announced), PAUSE_MS apart (none by default), in one
// process so that a test can make thousands of rewrites in a few seconds.
// Exits 1 when a file is not a state or a save could not be written.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/files.h"
#include "platform/notifications.h"
#include "platform/service.h"
#include "state/shared_state.h"
#include "state/ov.h"
#include "state/state_json.h"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: ov_save_loop A B COUNT [PAUSE_MS]\n");
    return 1;
  }
  // Each state is encoded once, as the companion would write it: a save
  // then costs what writing the file costs, so that saves can come faster
  // than a large state loads.
  std::string texts[2];
  for (int i = 0; i < 2; ++i) {
    std::ifstream in(argv[1 + i], std::ios::binary);
    auto state = ov::decodeState(std::string(std::istreambuf_iterator<char>(in), {}));
    auto text = state ? ov::encodeState(*state) : std::nullopt;
    if (!text) {
      std::fprintf(stderr, "ov_save_loop: %s is not a state\n", argv[1 + i]);
      return 1;
    }
    texts[i] = std::move(*text);
  }
  auto& files = ov::platform::shared<ov::platform::FileSystem>();
  const std::string file = ov::SharedState::url();
  files.createDirectories(ov::OV::home());
  const long count = std::strtol(argv[3], nullptr, 10);
  const long pause = argc == 5 ? std::strtol(argv[4], nullptr, 10) : 0;
  for (long i = 0; i < count; ++i) {
    if (i > 0 && pause > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    if (!files.writeAtomically(file, texts[i % 2])) {
      std::fprintf(stderr, "ov_save_loop: %s could not be written\n", file.c_str());
      return 1;
    }
    ov::platform::shared<ov::platform::NotificationCenter>().post(std::string(ov::OV::changed()));
  }
  return 0;
}
