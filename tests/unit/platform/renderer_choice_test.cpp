// The renderer choice on an X server whose only GL is a software rasteriser (Xvfb, which offers
// no direct rendering): the software renderer draws, no GL was asked and nothing of a GL context
// (rasteriser threads, the shader cache thread, the GL libraries, a child) is in the process; the
// child that asks a GL where there is direct rendering reports it and takes its context along; a
// render driver the player names is taken as it is. Each test runs itself again inside
// xvfb-run, where the kit starts with a real window.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/renderer_choice.h"
#include "tests/unit/platform/kit_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kInsideVariable = "VELQUOR_TEST_INSIDE_XVFB";

bool InsideXvfb() { return std::getenv(kInsideVariable) != nullptr; }

// Runs the current test alone inside a new X server (software GL only), with the render driver
// named when one is given, and expects it to pass there.
void RunInsideXvfb(const std::string& driver) {
  if (access("/usr/bin/xvfb-run", X_OK) != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string command = "/usr/bin/xvfb-run -a -s '-screen 0 640x480x24' env -u SDL_RENDER_DRIVER ";
  // The X and D-Bus client libraries keep a little memory to the end, which is not the kit's.
  command += std::string(kInsideVariable) +
             "=1 LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 ";
  if (!driver.empty()) command += "SDL_RENDER_DRIVER=" + driver + " ";
  command +=
      "'" + self + "' --gtest_filter=" + test->test_suite_name() + "." + test->name() + " 2>&1";
  FILE* run = popen(command.c_str(), "r");
  ASSERT_NE(run, nullptr);
  std::string output;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, run)) > 0;)
    output.append(buffer, got);
  const int status = pclose(run);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

std::vector<std::string> ThreadNames() {
  std::vector<std::string> names;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    names.push_back(name);
  }
  return names;
}

bool AnyThreadOfGl() {
  for (const std::string& name : ThreadNames())
    if (name.rfind("llvmpipe", 0) == 0 || name.find("disk$") != std::string::npos) return true;
  return false;
}

// The GL libraries a GL context loads (libxcb-dri3 is linked by the video decoders, not here).
std::vector<std::string> GlLibrariesMapped() {
  std::vector<std::string> found;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    for (const char* library : {"/libGL.so", "/libGLX", "/libGLdispatch", "/libEGL", "_dri.so",
                                "/libLLVM", "/libgallium"})
      if (line.find(library) != std::string::npos)
        found.push_back(line.substr(line.rfind(' ') + 1));
  return found;
}

// Children of this process still there (the GL probe's must have been waited for).
std::string ChildrenLeft() {
  std::string children;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::string line;
    std::getline(std::ifstream(task.path() / "children"), line);
    children += line;
  }
  return children;
}

class RendererChoiceTest : public kit_test::KitTest {
 protected:
  void SetUp() override {
    if (InsideXvfb()) KitTest::SetUp();  // outside, the test only starts the run inside
  }
  void TearDown() override {
    if (InsideXvfb()) KitTest::TearDown();
  }
  void BeforeStart() override { unsetenv("VELQUOR_HEADLESS"); }

  void DrawFirstFrame() {
    Fill(kit_test::kRed);
    ASSERT_EQ(PresentFrame(), 0);
  }
};

void ExpectNoGlInProcess() {
  EXPECT_FALSE(AnyThreadOfGl());
  EXPECT_EQ(GlLibrariesMapped(), std::vector<std::string>{});
  EXPECT_EQ(ChildrenLeft(), "");
}

TEST_F(RendererChoiceTest, WithoutDirectRenderingTheSoftwareRendererDrawsAndNoGlIsAsked) {
  if (!InsideXvfb()) return RunInsideXvfb("");
  DrawFirstFrame();
  EXPECT_NE(kit::TargetInMemory(), nullptr) << "the software renderer draws";
  EXPECT_EQ(kit::ProbedGlRenderer(), "") << "nothing was asked";
  ExpectNoGlInProcess();
}

// What a machine with direct rendering gets: the child's GL context, asked and gone with it. No
// kit here: the child is forked before SDL's video starts in this process.
TEST(RendererChoiceProbeTest, TheChildReportsTheGlAndTakesItsContextAlong) {
  if (!InsideXvfb()) return RunInsideXvfb("");
  kit::StartGlProbe();
  const std::string gl = kit::FinishGlProbe();
  EXPECT_TRUE(gl.find("llvmpipe") != std::string::npos || gl.find("softpipe") != std::string::npos)
      << "the GL was asked: '" << gl << "'";
  ExpectNoGlInProcess();
}

// The control of the test above: a GL context made in this process shows in its threads and maps.
TEST_F(RendererChoiceTest, ANamedRenderDriverIsTakenAsItIs) {
  if (!InsideXvfb()) return RunInsideXvfb("opengl");
  DrawFirstFrame();
  EXPECT_EQ(kit::TargetInMemory(), nullptr) << "the GL renderer draws";
  EXPECT_EQ(kit::ProbedGlRenderer(), "") << "nothing was asked";
  EXPECT_TRUE(AnyThreadOfGl());
  EXPECT_NE(GlLibrariesMapped(), std::vector<std::string>{});
}

}  // namespace
