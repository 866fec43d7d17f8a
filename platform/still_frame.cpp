// A still screen is not composed again, and a frame that changes a little is composed only where
// it changes. Every draw onto the back screen leaves a record: its journal text (the operation,
// its arguments and the drawing state), the version of the texture it reads, and its footprint,
// the part of the screen it can touch. While the frame may turn out to be the one shown, or to be
// composed in part (the back screen in memory still holds the last frame, whose draws are all
// known), the draws wait here instead of running.
//
// At the present, a frame that began by clearing the whole screen (so that it does not build on
// what was there) and whose records equal the last one's is neither composed nor presented: the
// back screen and the window already show that picture. One whose records differ in some draws
// is composed only where the differing draws, old and new, reach: outside that area every pixel
// sees the same draws, each the same as before on the same pixels beneath, so it keeps its bytes.
// Inside it every draw that reaches it runs again, cut to it. A draw that may not be cut (one the
// renderer scales or turns, whose samples shift when cut) and that crosses the area's edge widens
// the area until it lies inside, and a cut that turns out inexact all the same composes the frame
// again whole. Otherwise, at the first difference that forbids waiting, the waiting draws run in
// order and the rest of the frame runs as it comes.
//
// A texture's version is handed out at its first use and forgotten when its pixels change or it
// is destroyed, so a new texture at a reused address, a movie's next frame or a render image drawn
// on again all read as new. Draws that wait on a texture run before it changes or goes.
#include "platform/still_frame.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/automation.h"
#include "platform/draw_state.h"
#include "platform/headless_settings.h"
#include "platform/window.h"

namespace kit {
namespace {

struct WaitingDraw {
  std::function<void()> draw;
  SDL_Texture* reads;
  SDL_Rect bounds;
};

struct DrawRecord {
  std::string text;  // the journal text and the version of the texture read
  Footprint footprint;
};

struct FrameKeeper {
  std::vector<WaitingDraw> waiting;
  std::vector<DrawRecord> drawn;  // this frame's draws so far
  std::vector<DrawRecord> shown;  // the draws of the frame the window shows
  std::size_t drawnBytes = 0;     // of their texts
  bool shownKnown = false;   // the shown frame began with a whole clear and every draw is in shown
  bool matching = true;      // this frame's draws so far are the first of the shown frame's
  bool anyDraw = false;      // this frame drew on the back screen
  bool startsClean = false;  // its first draw cleared the whole back screen
  bool composing = false;    // its draws run as they come
  bool mustPresent = true;   // the window or the back screen changed under the shown frame
  bool inexactCut = false;
  SDL_Rect composedArea{0, 0, 0, 0};
  std::unordered_map<SDL_Texture*, std::uint64_t> versions;
  std::uint64_t nextVersion = 1;
  long composed = 0;  // frames composed and presented since the kit started
  long composedInPart = 0;
};

FrameKeeper keeper;

// A frame of more draws than this (or drawn on for ever without a present) is not kept for
// comparison: it is composed whole, and its records stop growing.
constexpr std::size_t kLongestKey = 1 << 20;

bool Reusing() { return !Headless().composeEveryFrame; }

std::uint64_t VersionOf(SDL_Texture* texture) {
  const auto [at, added] = keeper.versions.try_emplace(texture, keeper.nextVersion);
  if (added) ++keeper.nextVersion;
  return at->second;
}

std::vector<WaitingDraw> TakeWaitingDraws() {
  std::vector<WaitingDraw> draws = std::move(keeper.waiting);
  keeper.waiting.clear();
  return draws;
}

void RunWaitingDraws() {
  for (WaitingDraw& waiting : TakeWaitingDraws()) waiting.draw();
}

void StartComposing() {
  keeper.composing = true;
  RunWaitingDraws();
}

// The back screen in memory holds the shown frame, whose every draw is known: a frame that
// differs may be composed in part.
bool PartMayBeComposed() { return keeper.shownKnown && BackScreenInMemory(); }

SDL_Rect WholeScreen() {
  SDL_Rect screen{0, 0, 0, 0};
  BackBufferSize(&screen.w, &screen.h);
  return screen;
}

bool Inside(const SDL_Rect& inner, const SDL_Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

void Widen(SDL_Rect& area, const SDL_Rect& more) {
  if (SDL_RectEmpty(&more)) return;
  if (SDL_RectEmpty(&area)) area = more;
  else SDL_UnionRect(&area, &more, &area);
}

// Where this frame's draws differ from the shown frame's: the draws between their longest common
// start and end, old and new, then every draw that may not be cut and crosses the area's edge.
SDL_Rect ChangedArea() {
  const std::vector<DrawRecord>& before = keeper.shown;
  const std::vector<DrawRecord>& now = keeper.drawn;
  const std::size_t shorter = std::min(before.size(), now.size());
  std::size_t start = 0;
  while (start < shorter && before[start].text == now[start].text) ++start;
  std::size_t end = 0;
  while (start + end < shorter &&
         before[before.size() - 1 - end].text == now[now.size() - 1 - end].text)
    ++end;
  SDL_Rect area{0, 0, 0, 0};
  for (std::size_t i = start; i + end < before.size(); ++i) Widen(area, before[i].footprint.bounds);
  for (std::size_t i = start; i + end < now.size(); ++i) Widen(area, now[i].footprint.bounds);
  for (bool widened = !SDL_RectEmpty(&area); widened;) {
    widened = false;
    for (const DrawRecord& draw : now) {
      const SDL_Rect& bounds = draw.footprint.bounds;
      if (draw.footprint.exact || !SDL_HasIntersection(&bounds, &area) || Inside(bounds, area))
        continue;
      Widen(area, bounds);
      widened = true;
    }
  }
  return area;
}

void ComposeWhole(std::vector<WaitingDraw>& draws) {
  for (WaitingDraw& waiting : draws) waiting.draw();
  keeper.composedArea = WholeScreen();
}

// Composes the frame where it differs from the shown one; true when it differs nowhere.
bool ComposeChangedPart() {
  const SDL_Rect area = ChangedArea();
  std::vector<WaitingDraw> draws = TakeWaitingDraws();
  if (SDL_RectEmpty(&area)) return true;
  if (Inside(WholeScreen(), area)) {
    ComposeWhole(draws);
    return false;
  }
  keeper.inexactCut = false;
  LimitBackScreen(&area);
  for (WaitingDraw& waiting : draws)
    if (SDL_HasIntersection(&waiting.bounds, &area)) waiting.draw();
  LimitBackScreen(nullptr);
  if (keeper.inexactCut) {
    ComposeWhole(draws);  // it begins with a whole clear, so nothing of the part is left
    return false;
  }
  keeper.composedArea = area;
  ++keeper.composedInPart;
  return false;
}

}  // namespace

void SubmitBackScreenDraw(const std::string& text, SDL_Texture* reads, bool wholeClear,
                          const Footprint& footprint, std::function<void()> draw) {
  if (!keeper.anyDraw) keeper.startsClean = wholeClear;
  keeper.anyDraw = true;
  if (keeper.drawnBytes > kLongestKey) {
    StartComposing();
    draw();
    return;
  }
  DrawRecord record{text, footprint};
  if (reads != nullptr) record.text += " @" + std::to_string(VersionOf(reads));
  keeper.drawnBytes += record.text.size();
  const std::size_t index = keeper.drawn.size();
  keeper.matching =
      keeper.matching && index < keeper.shown.size() && keeper.shown[index].text == record.text;
  keeper.drawn.push_back(std::move(record));
  if (!keeper.composing && (!Reusing() || keeper.mustPresent || !keeper.startsClean ||
                            !(keeper.matching || PartMayBeComposed())))
    StartComposing();
  if (keeper.composing) draw();
  else keeper.waiting.push_back({std::move(draw), reads, footprint.bounds});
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
  const bool complete = keeper.startsClean && keeper.drawnBytes <= kLongestKey;
  const bool waited = !keeper.composing && !keeper.mustPresent && complete;
  bool same = waited && keeper.matching && keeper.drawn.size() == keeper.shown.size();
  if (same) {
    keeper.waiting.clear();
  } else if (waited && PartMayBeComposed()) {
    same = ComposeChangedPart();
  } else {
    std::vector<WaitingDraw> draws = TakeWaitingDraws();
    ComposeWhole(draws);
  }
  if (!same) ++keeper.composed;
  keeper.shown = std::move(keeper.drawn);
  keeper.drawn.clear();
  keeper.shownKnown = complete;
  keeper.drawnBytes = 0;
  keeper.matching = true;
  keeper.anyDraw = keeper.startsClean = keeper.composing = false;
  keeper.mustPresent = false;
  return same;
}

SDL_Rect ComposedArea() { return keeper.composedArea; }

void NoteInexactCut() { keeper.inexactCut = true; }

long FramesComposed() { return keeper.composed; }
long FramesComposedInPart() { return keeper.composedInPart; }

void ForgetFrames() { keeper = FrameKeeper{}; }

}  // namespace kit
