// The layer's options from an environment.
#include "openxr_layer/layer_options.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace telvane {
namespace {

// Read turns a map into the two inputs ReadLayerOptions takes: every name in the map, so that
// misspelled options can be refused, and a lookup that returns the stored value's characters or
// null. Those pointers point into the map, which outlives the call.
Result<LayerOptions> Read(const std::map<std::string, std::string>& environment) {
  std::vector<std::string> names;
  for (const auto& [name, value] : environment) names.push_back(name);
  return ReadLayerOptions(
      [&](const char* name) {
        const auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
      },
      names);
}

TEST(LayerOptions, ReadsEveryOptionAndRefusesWhatCannotBeUsed) {
  // TELVANE_RUNTIME is included only so that it is accepted as a known option; no field is checked
  // for it.
  const Result<LayerOptions> all = Read({{"TELVANE_REPLAY_TAKE", "a.telvane"},
                                         {"TELVANE_REPLAY_LOOP", "1"},
                                         {"TELVANE_REPLAY_START", "12.5"},
                                         {"TELVANE_RECORD_TAKE", "b.telvane"},
                                         {"TELVANE_RUNTIME", "openxr"}});
  ASSERT_TRUE(all.Ok) << all.Error;
  EXPECT_EQ(all.Value.ReplayTake, "a.telvane");
  EXPECT_TRUE(all.Value.Loop);
  EXPECT_EQ(all.Value.Start, 12.5);
  EXPECT_EQ(all.Value.RecordTake, "b.telvane");
  // An empty environment must read successfully, so no option is required.
  EXPECT_TRUE(Read({}).Ok);

  // Each pair holds an environment that breaks one rule and the exact message it must give: a
  // near-miss name, a loop flag other than 0 or 1, a start that is negative, has a unit suffix or
  // is nan, and a record take equal to the replay take.
  const std::pair<std::map<std::string, std::string>, std::string> refused[] = {
      {{{"TELVANE_REPLAY_LOOPS", "1"}}, "unknown option TELVANE_REPLAY_LOOPS"},
      {{{"TELVANE_RECORD_FILE", "x"}}, "unknown option TELVANE_RECORD_FILE"},
      {{{"TELVANE_REPLAY_LOOP", "yes"}}, "TELVANE_REPLAY_LOOP must be 0 or 1, not \"yes\""},
      {{{"TELVANE_REPLAY_START", "-1"}},
       "TELVANE_REPLAY_START must be a number of seconds from 0 up, not \"-1\""},
      {{{"TELVANE_REPLAY_START", "2s"}},
       "TELVANE_REPLAY_START must be a number of seconds from 0 up, not \"2s\""},
      {{{"TELVANE_REPLAY_START", "nan"}},
       "TELVANE_REPLAY_START must be a number of seconds from 0 up, not \"nan\""},
      {{{"TELVANE_REPLAY_TAKE", "a"}, {"TELVANE_RECORD_TAKE", "a"}},
       "TELVANE_RECORD_TAKE names the take being replayed"},
  };
  for (const auto& [environment, reason] : refused) {
    const Result<LayerOptions> read = Read(environment);
    // The message is streamed so that a failing case names the rule it was meant to break.
    EXPECT_FALSE(read.Ok) << reason;
    EXPECT_EQ(read.Error, reason);
  }
}

}  // namespace
}  // namespace telvane
