/*
 * Tests the output panel by drawing it through the ImGui harness and checking the text recorded
 * for the "Output" window, the effect of clicks, and the flags left in OutputWindowState. The
 * fixture starts a harness before each test and stops it after. Frame wraps DrawOutputWindow so
 * the harness helpers can redraw the panel over several frames. The last test calls
 * OutputSettingsOf directly to turn typed host, port and format into settings, or into an input
 * error.
 */
#include "panels/output_window.h"

#include <gtest/gtest.h>

#include "tests/support/imgui_harness.h"

namespace telvane {
namespace {

class OutputWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { StartHarness(harness); }
  void TearDown() override { StopHarness(harness); }

  // The closure captures this, so every redraw reads and writes the same fixture state, including
  // the frames ClickItem runs.
  std::function<void()> Frame() {
    return [this] { DrawOutputWindow(state); };
  }
  std::string Text() { return harness.WindowText["Output"]; }

  ImGuiHarness harness;
  OutputWindowState state;
};

TEST_F(OutputWindowTest, StartsOffAndShowsWhatTheOutputThreadReports) {
  // With a fresh state, both the OSC fields and the Monado remote driver fields show their default
  // values, and the message count reads 0.
  RunFrames(harness, 2, Frame());
  EXPECT_FALSE(state.On);
  EXPECT_FALSE(OutputSettingsOf(state, false).OscOn);
  EXPECT_EQ(Text(),
            "[ ] Send OSC\n{ 127.0.0.1 } Host\n{ 39539 } Port\n{ VMC } Format\n"
            "Monado remote driver:\n{ 127.0.0.1 } Host\n{ 4242 } Port\nMessages sent: 0\n");

  // These are set the way the output thread would report them; the test checks only how the panel
  // shows them.
  state.Status.MessagesSent = 1234;
  state.Status.SamplesDropped = 2;
  state.Status.OscError = "nothing listens at 127.0.0.1:9000 (connection refused)";
  state.Status.RecordsFed = 17;
  state.Status.RemoteError = "the receiver at 127.0.0.1:4242 went away";
  RunFrame(harness, Frame());
  EXPECT_TRUE(HasLine(harness, "Messages sent: 1234"));
  EXPECT_TRUE(HasLine(harness, "Samples dropped: 2"));
  // The error line is matched as a substring, and the whole text is printed if it is missing.
  EXPECT_NE(Text().find("Last error: nothing listens at 127.0.0.1:9000 (connection refused)"),
            std::string::npos)
      << Text();
  EXPECT_TRUE(HasLine(harness, "Records fed to Monado: 17"));
  EXPECT_NE(Text().find("Monado: the receiver at 127.0.0.1:4242 went away"), std::string::npos);
}

// A build without live output says so in one line and offers nothing to
// switch on, whatever the settings hold.
TEST_F(OutputWindowTest, WithoutLiveOutputOneLineSaysSo) {
  state.LiveOutputBuilt = false;
  state.On = true;
  state.Status.OscError = "not shown";
  RunFrames(harness, 2, Frame());
  EXPECT_EQ(Text(), "Live output is not part of this build.\n");
  // The click reports false because "Send OSC" is not drawn, so On, although it is true, raises no
  // change.
  EXPECT_FALSE(ClickItem(harness, "Output", "Send OSC", Frame()));
  EXPECT_FALSE(state.Changed);
}

TEST_F(OutputWindowTest, SwitchingOnRaisesARequest) {
  RunFrames(harness, 2, Frame());
  ASSERT_TRUE(ClickItem(harness, "Output", "Send OSC", Frame()));
  EXPECT_TRUE(state.On);
  EXPECT_TRUE(state.Changed);
}

TEST_F(OutputWindowTest, SettingsFromWhatWasTyped) {
  struct Case {
    const char* Host;
    int Port;
    int Format;
    bool Remote;
    bool OscOn;
    bool RemoteOn;
    const char* Error;
  };
  // A port of 0 or 70000 falls outside 1 to 65535, and an empty host gives "no host given". Any
  // such error leaves OscOn false. Format 1 selects Telvane, and Remote true switches the remote
  // on.
  const Case cases[] = {
      {"127.0.0.1", 39539, 0, false, true, false, ""},
      {"studio.local", 9000, 1, true, true, true, ""},
      {"127.0.0.1", 0, 0, false, false, false, "port 0 is out of range (1 to 65535)"},
      {"127.0.0.1", 70000, 0, false, false, false, "port 70000 is out of range (1 to 65535)"},
      {"", 9000, 0, false, false, false, "no host given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Host + std::string(":") + std::to_string(c.Port));
    OutputWindowState window;
    window.On = true;
    window.Host = c.Host;
    window.Port = c.Port;
    window.Format = c.Format;
    // Besides returning the settings, OutputSettingsOf writes the error, or an empty string, into
    // window.InputError.
    const OutputSettings settings = OutputSettingsOf(window, c.Remote);
    EXPECT_EQ(settings.OscOn, c.OscOn);
    EXPECT_EQ(settings.RemoteOn, c.RemoteOn);
    EXPECT_EQ(window.InputError, c.Error);
    // Host, port and format are compared only when OSC is on.
    if (c.OscOn) {
      EXPECT_EQ(settings.Osc.Host, c.Host);
      EXPECT_EQ(settings.Osc.Port, c.Port);
      EXPECT_EQ(settings.Format, c.Format == 1 ? OscFormat::Telvane : OscFormat::Vmc);
    }
  }
  // A bad remote port alone switches the remote off and reports the error with the "Monado: "
  // prefix.
  OutputWindowState badRemote;
  badRemote.RemotePort = 99999;
  EXPECT_FALSE(OutputSettingsOf(badRemote, true).RemoteOn);
  EXPECT_EQ(badRemote.InputError, "Monado: port 99999 is out of range (1 to 65535)");
}

}  // namespace
}  // namespace telvane
