// A host that quits while a new state is read on the worker: the process
// ends cleanly wherever in the load the quit falls.
#include <gtest/gtest.h>

#include <string>

#include "integration/program_fixture.h"

namespace ov {
namespace {

class Quitting : public testing::ProgramFixture {};

TEST_F(Quitting, AHostThatQuitsWhileAStateLoadsExitsCleanly) {
  const std::string program = testing::kBin + "/ov_quit_while_loading";
  const std::string uploads = "10000";
  // How long the load and what follows it take here: the quits are spread
  // over that window, from before the worker starts to after it is done.
  const auto measured = testing::runToEnd({program, uploads, "-1"}, env);
  ASSERT_EQ(measured.status, 0) << measured.err;
  const long window = std::stol(measured.out);
  ASSERT_GT(window, 0);
  constexpr int kQuits = 12;
  for (int i = 0; i < kQuits; ++i) {
    const long delay = window * i / (kQuits - 2);
    const auto quit = testing::runToEnd({program, uploads, std::to_string(delay)}, env);
    EXPECT_EQ(quit.status, 0) << "quit " << delay << " µs after the change of a load taking "
                              << window << " µs: " << quit.err;
  }
}

}  // namespace
}  // namespace ov
