// The layout file is replaced whole through a rename: a symbolic link in its
// place is replaced, never followed, and its target keeps its bytes.
#include "app/shell/layout_file.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/imgui_harness.h"
#include "tests/support/temp_folder.h"

namespace telvane {
namespace {

namespace fs = std::filesystem;

std::string Text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(LayoutFile, IsWrittenThroughARenameNeverThroughALink) {
  ImGuiHarness harness;
  StartHarness(harness);
  TempFolder folder("telvane-layout");
  const fs::path target = folder.Path / "precious.txt";
  std::ofstream(target) << "keep me";
  RunFrame(harness, [] {
    ImGui::Begin("Playback");
    ImGui::End();
  });
  const struct {
    const char* Name;
    fs::path LinkTo;  // empty: no link
  } cases[] = {{"plain.ini", {}}, {"link.ini", target}, {"dangling.ini", folder.Path / "none"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path path = folder.Path / c.Name;
    if (!c.LinkTo.empty()) fs::create_symlink(c.LinkTo, path);
    EXPECT_EQ(SaveLayoutFile(path.string()).Error, "");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    EXPECT_NE(Text(path).find("[Window][Playback]"), std::string::npos) << Text(path);
  }
  EXPECT_EQ(Text(target), "keep me");
  EXPECT_FALSE(fs::exists(folder.Path / "none"));

  // A folder that cannot be written: the reason, and nothing left behind.
  const fs::path locked = folder.Path / "locked";
  fs::create_directory(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  if (::access(locked.c_str(), W_OK) != 0) {
    EXPECT_EQ(SaveLayoutFile((locked / "imgui.ini").string()).Error, "Permission denied");
    EXPECT_TRUE(fs::is_empty(locked));
  }
  fs::permissions(locked, fs::perms::owner_all);

  // Loading follows the file written, and a FIFO is not waited for.
  ASSERT_EQ(::mkfifo((folder.Path / "fifo.ini").c_str(), 0600), 0);
  LoadLayoutFile((folder.Path / "fifo.ini").string());
  LoadLayoutFile((folder.Path / "plain.ini").string());
  EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr);
  StopHarness(harness);
}

}  // namespace
}  // namespace telvane
