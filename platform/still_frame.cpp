// A still screen is not composed again. Every draw onto the back screen leaves its journal text
// (the operation, its arguments and the drawing state) and the version of the texture it reads in
// the frame's key. While the key so far matches the last presented frame's, the draws wait here
// instead of running; at the present, a frame whose key equals the last one's, and which began by
// clearing the whole screen (so that it does not build on what was there), is neither composed nor
// presented: the back screen and the window already show that picture. At the first difference
// the waiting draws run in order, and the rest of the frame runs as it comes.
//
// A texture's version is handed out at its first use and forgotten when its pixels change or it
// is destroyed, so a new texture at a reused address, a movie's next frame or a render image drawn
// on again all read as new. Draws that wait on a texture run before it changes or goes.
#include "platform/still_frame.h"

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/automation.h"
#include "platform/headless_settings.h"

namespace kit {
namespace {

struct WaitingDraw {
  std::function<void()> draw;
  SDL_Texture* reads;
};

struct FrameKeeper {
  std::vector<WaitingDraw> waiting;
  std::string key;           // this frame's draws so far
  std::string shownKey;      // the draws of the frame the window shows
  bool anyDraw = false;      // this frame drew on the back screen
  bool startsClean = false;  // its first draw cleared the whole back screen
  bool composing = false;    // the frame differs: its draws run as they come
  bool mustPresent = true;   // the window or the back screen changed under the shown frame
  std::unordered_map<SDL_Texture*, std::uint64_t> versions;
  std::uint64_t nextVersion = 1;
  long composed = 0;  // frames composed and presented since the kit started
};

FrameKeeper keeper;

// A frame of more draws than this (or drawn on for ever without a present) is not kept for
// comparison: it is composed, and the key stops growing.
constexpr std::size_t kLongestKey = 1 << 20;

bool Reusing() { return !Headless().composeEveryFrame; }

std::uint64_t VersionOf(SDL_Texture* texture) {
  const auto [at, added] = keeper.versions.try_emplace(texture, keeper.nextVersion);
  if (added) ++keeper.nextVersion;
  return at->second;
}

void RunWaitingDraws() {
  std::vector<WaitingDraw> draws = std::move(keeper.waiting);
  keeper.waiting.clear();
  for (WaitingDraw& waiting : draws) waiting.draw();
}

void StartComposing() {
  keeper.composing = true;
  RunWaitingDraws();
}

// True while the frame's key so far is the start of the shown frame's.
bool StillMatching(std::size_t from) {
  const std::string& key = keeper.key;
  return keeper.shownKey.size() >= key.size() &&
         keeper.shownKey.compare(from, key.size() - from, key, from) == 0;
}

}  // namespace

void SubmitBackScreenDraw(const std::string& text, SDL_Texture* reads, bool wholeClear,
                          std::function<void()> draw) {
  if (!keeper.anyDraw) keeper.startsClean = wholeClear;
  keeper.anyDraw = true;
  if (keeper.key.size() > kLongestKey) {
    StartComposing();
    draw();
    return;
  }
  const std::size_t from = keeper.key.size();
  keeper.key += text;
  if (reads != nullptr) keeper.key += " @" + std::to_string(VersionOf(reads));
  keeper.key += '\n';
  if (!keeper.composing &&
      (!Reusing() || keeper.mustPresent || !keeper.startsClean || !StillMatching(from)))
    StartComposing();
  if (keeper.composing) draw();
  else keeper.waiting.push_back({std::move(draw), reads});
}

void BeforeTextureChanges(SDL_Texture* texture) {
  if (texture == nullptr) return;
  for (const WaitingDraw& waiting : keeper.waiting)
    if (waiting.reads == texture) {
      StartComposing();
      break;
    }
  keeper.versions.erase(texture);
}

void PresentWholeFrameNext() {
  StartComposing();
  keeper.mustPresent = true;
}

bool FrameAsShown() {
  const bool same = !keeper.composing && !keeper.mustPresent && keeper.startsClean &&
                    keeper.key.size() <= kLongestKey && keeper.key == keeper.shownKey;
  if (same) {
    keeper.waiting.clear();
  } else {
    RunWaitingDraws();
    ++keeper.composed;
  }
  keeper.shownKey = std::move(keeper.key);
  keeper.key.clear();
  keeper.anyDraw = keeper.startsClean = keeper.composing = false;
  keeper.mustPresent = false;
  return same;
}

long FramesComposed() { return keeper.composed; }

void ForgetFrames() { keeper = FrameKeeper{}; }

}  // namespace kit
