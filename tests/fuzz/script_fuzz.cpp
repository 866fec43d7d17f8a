// Any bytes as a script file: the loader stores them and every stored line runs once, as the
// story would run it. Nothing may crash or read outside the buffer, whatever the lines hold.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/core/game_state.h"
#include "game/core/script_buffer.h"
#include "game/script/script.h"
#include "tests/support/scratch_folder.h"

namespace {

// Lines run per input at most: a script that jumps back to its start must not loop forever.
constexpr int kMaxLinesRun = 2000;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static test_support::ScratchWorkingFolder folder("fuzz-script");
  if (!folder.Ready()) std::abort();
  // The trace lines are not the point here.
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  // No "vector" file: the bytes are read as they are, so the input is the unscrambled script.
  std::FILE* out = std::fopen("fuzz.rvk5", "wb");
  if (!out) return 0;
  std::fwrite(data, 1, size, out);
  std::fclose(out);

  if (LoadStoryScript("fuzz.rvk5") != 0) return 0;
  const ScriptBuffer& buffer = TheScriptBuffer;
  ReleaseEveryWait();
  ClearClickWait();
  for (int run = 0; run < kMaxLinesRun && buffer.lineIndex <= buffer.lines.Stored(); ++run) {
    ExecuteScriptLine(buffer.lines[buffer.lineIndex]);
    StepToNextScriptLine();
  }
  return 0;
}
