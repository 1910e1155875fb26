// ov_save_loop A B COUNT: saves the states in the files A and B alternately,
// COUNT saves in all, each as the companion's save does it (written whole,
// then announced), in one process so that a test can make thousands of
// rewrites in a few seconds.  Exits 1 when a file is not a state or a save
// could not be written.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/notifications.h"
#include "platform/service.h"
#include "state/shared_state.h"
#include "state/state_json.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: ov_save_loop A B COUNT\n");
    return 1;
  }
  std::optional<ov::SharedState> states[2];
  for (int i = 0; i < 2; ++i) {
    std::ifstream in(argv[1 + i], std::ios::binary);
    states[i] = ov::decodeState(std::string(std::istreambuf_iterator<char>(in), {}));
    if (!states[i]) {
      std::fprintf(stderr, "ov_save_loop: %s is not a state\n", argv[1 + i]);
      return 1;
    }
  }
  const long count = std::strtol(argv[3], nullptr, 10);
  for (long i = 0; i < count; ++i) states[i % 2]->save();
  return 0;
}
