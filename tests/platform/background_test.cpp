// The platform's worker thread.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "platform/background.h"
#include "platform/service.h"

namespace ov::platform {
namespace {

// Work that throws (the memory ran out while a state was read) must not end
// the host's process; its end still runs, so that no one waits for it for
// ever, and the jobs after it run as ever.
TEST(Concurrency, AJobWhoseWorkThrowsStillEndsAndTheWorkerGoesOn) {
  auto& background = shared<Background>();
  std::vector<int> ended;
  bool worked = false;
  background.start([] { throw std::bad_alloc(); }, [&] { ended.push_back(1); });
  background.start([&] { worked = true; }, [&] { ended.push_back(2); });
  background.finish();
  EXPECT_TRUE(worked);
  EXPECT_EQ(ended, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace ov::platform
