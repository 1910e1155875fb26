// ov_quit_while_loading UPLOADS DELAY_US: a host that quits while the
// worker reads a new state, as a file manager does when the user closes it
// right after a save.  It starts with no state file, writes one with
// UPLOADS uploads (folders, songs and names that make every part of the
// load and of the menus' data work), announces it and calls std::exit(0)
// DELAY_US microseconds later, leaving the extension object alive as a file
// manager's module does, after waiting for the worker as a host does when
// its file manager quits (the libraries' statics are gone once exit()'s
// handlers have run).  With a negative delay it waits for the load
// instead and prints how long the load and what follows it took, in
// microseconds, so that a test can spread its quits over that window.
#include <glib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "finder/finder_sync.h"
#include "platform/background.h"
#include "platform/file_url.h"
#include "platform/service.h"
#include "state/shared_state.h"

namespace {

std::string stateText(long uploads) {
  std::string folders, songs, list;
  for (long i = 0; i < uploads; ++i) {
    const std::string n = std::to_string(i);
    const std::string folder = "/Albums/" + std::to_string(i % 97) + "/Café " + std::to_string(i % 13);
    if (i % 10 == 0) folders += std::string(folders.empty() ? "" : ",") + "\"" + folder + "\"";
    if (i % 4 == 0) {
      songs += std::string(songs.empty() ? "" : ",") + R"({"path":")" + folder + "/Song " + n +
               R"( (take 2).wav","name":"Song )" + n + R"( v2.wav","at":1700000000})";
    }
    list += std::string(list.empty() ? "" : ",") + R"({"file":"/music/Cafe\u0301 )" + n +
            R"(/Song )" + n + R"(.wav","size":1,"mtime":1,"path":")" + folder + "/Song " + n +
            R"(.wav","link":"l","at":1})";
  }
  return R"({"signedIn":true,"pro":false,"folders":[)" + folders + R"(],"songs":[)" + songs +
         R"(],"busy":[],"uploads":[)" + list + "]}";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ov_quit_while_loading UPLOADS DELAY_US\n");
    return 2;
  }
  const long uploads = std::strtol(argv[1], nullptr, 10);
  const long delay = std::strtol(argv[2], nullptr, 10);
  const std::string file = ov::SharedState::url();
  std::filesystem::remove(file);

  // Made and never ended, as a file manager's module leaves it.
  auto* finder = new ov::FinderSync;
  finder->beginObservingDirectory(ov::platform::FileUrl::fromPath("/music/Café 1", true));

  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  std::ofstream(file, std::ios::binary) << stateText(uploads);
  const auto start = std::chrono::steady_clock::now();
  finder->changed();
  if (delay >= 0) {
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    ov::platform::shared<ov::platform::Background>().finish();
    std::exit(0);
  }
  // The load, its badges, then the menus' data, each brought back through
  // the main loop.
  while (finder->loading()) g_main_context_iteration(nullptr, TRUE);
  ov::platform::shared<ov::platform::Background>().finish();
  const auto took = std::chrono::steady_clock::now() - start;
  std::printf("%lld\n", static_cast<long long>(
                            std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
  return 0;
}
