// The give-back of free heap after a busy phase: once, `delay` seconds after the last request, on
// the loop's clock; never for an owner that is gone.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/RunLoop.h"
#include "platform/Heap_Trim.h"

namespace {

struct Step {
  double at;      // virtual seconds since the start
  bool request;   // a request at that time, else only a look
  int trims;      // give-backs seen by then (after the request, if any)
  bool pending;   // one still to come
};

TEST(Settled_Heap_Trim, GivesBackOnceAfterTheLastRequestHasSettled) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"one request", {{0, true, 0, true}, {9.9, false, 0, true}, {10, false, 1, false}, {60, false, 1, false}}},
      {"requests close together give back once, after the last",
       {{0, true, 0, true},
        {4, true, 0, true},
        {8, true, 0, true},
        {10, false, 0, true},
        {17.9, false, 0, true},
        {18, false, 1, false},
        {60, false, 1, false}}},
      {"a request after a give-back gives back again",
       {{0, true, 0, true}, {10, false, 1, false}, {12, true, 1, true}, {21.9, false, 1, true}, {22, false, 2, false}}},
      {"no request, no give-back", {{0, false, 0, false}, {60, false, 0, false}}},
  };
  for (const Case& c : cases) {
    std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
    fnd::RunLoop loop{clock};
    int trims = 0;
    platform::Settled_Heap_Trim trim(&loop, 10.0, [&] { ++trims; });
    double now = 0;
    for (const Step& s : c.steps) {
      clock->advance(s.at - now);
      now = s.at;
      if (s.request) trim.Request();
      EXPECT_EQ(trims, s.trims) << c.name << " at " << s.at;
      EXPECT_EQ(trim.Pending(), s.pending) << c.name << " at " << s.at;
    }
  }
}

TEST(Settled_Heap_Trim, AnOwnerGoneBeforeTheTimeGivesNothingBack) {
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  int trims = 0;
  {
    platform::Settled_Heap_Trim trim(&loop, 10.0, [&] { ++trims; });
    trim.Request();
    clock->advance(5);
  }
  clock->advance(30);
  EXPECT_EQ(trims, 0);
}

TEST(Settled_Heap_Trim, TheRealGiveBackLeavesWhatIsInUseAlone) {
  // Much freed, a little kept: what is kept reads back the same after the give-back.
  std::vector<std::unique_ptr<std::vector<int>>> blocks;
  for (int i = 0; i < 2000; ++i) blocks.push_back(std::make_unique<std::vector<int>>(256, i));
  for (int i = 0; i < 2000; ++i)
    if (i % 100 != 0) blocks[i].reset();
  platform::Return_Free_Heap();
  for (int i = 0; i < 2000; i += 100) {
    ASSERT_TRUE(blocks[i]);
    EXPECT_EQ((*blocks[i])[255], i);
  }
}

}  // namespace
