// Script commands that change the stage: characters enter, change face, leave, move and fall;
// the background is replaced, shaken, blurred, zoomed or covered by blinking eyelids.
#include <cstring>

#include "game/core/core.h"
#include "game/scene/scene.h"
#include "game/script/command_tokens.h"
#include "game/script/script.h"
#include "game/story/story.h"

namespace {

// The background always uses image id 1 and display slot 1. Character commands use the other
// numbers.
constexpr int kBackgroundId = 1;
constexpr int kBackgroundSlot = 1;
constexpr int kFirstCharacter = 3;  // @@changeface never touches slots and ids 1 and 2
const char* const kMissingBackground = "./back/NoData.jpg";

// The id and the slot must both lie in 1..kStageSize. Because of the &&, the slot is not checked
// when the id already fails.
bool ValidIdAndSlot(int id, int slotNumber) {
  return NumberInRange("ID", id, 1, kStageSize) &&
         NumberInRange("スロット", slotNumber, 1, kStageSize);
}

// Whether a slot holds the number, with a trace when none does.
bool SlotOrTrace(int slotNumber) {
  if (FindSlotByNumber(slotNumber)) return true;
  Trace("スロット %d には誰もいないみたいだ\n", slotNumber);
  return false;
}

void SetSlotMode(int slotNumber, SlotMode mode) {
  if (SlotOrTrace(slotNumber)) AnimateSlot(slotNumber, mode);
}

// A missing file or one of these three words means a black background, so no image is registered.
bool IsBlackBackground(const char* file) {
  return !file || std::strcmp(file, "null") == 0 || std::strcmp(file, "NULL") == 0 ||
         std::strcmp(file, "黒") == 0;
}

void StopMusicIfPlaying() {
  if (IsSoundPlaying(BgmHandle) != 0) StopMusic();
}

// The filter word at the end of a background line of three or more tokens.
void ApplyBackgroundFilter(const char* word) {
  // "now" stops the past effect only while it is the active effect. Words other than these three
  // change nothing.
  if (std::strcmp(word, "now") == 0) {
    if (ScreenEffect == kEffectPast) StopPastEffect();
  } else if (std::strcmp(word, "past") == 0) {
    StartPastEffect();
  } else if (std::strcmp(word, "blue") == 0) {
    AddBlueTint();
  }
}

// Registers the background file, or the stand-in when it cannot be loaded; true when the file
// itself loaded.
bool RegisterBackground(const char* file) {
  const KitHandle image = OpenWholeImage(file);
  if (image != -1) {
    RegisterOpenedImage(kBackgroundId, file, image);
    return true;
  }
  Trace("背景: %s が用意されていないみたいだから代わりのもの置いとくね\n", file);
  SaveBackground(kMissingBackground);
  RegisterImage(kBackgroundId, kMissingBackground);
  return false;
}

void StopNewestEffectSound() {
  const KitHandle newest = NewestSeRingSound();
  if (IsSoundPlaying(newest) != 0) HaltSound(newest);
}

}  // namespace

// Tokens are x, y, id, slot and file, so five are needed. For example, "@@chara,100,50,3,3,a.png"
// registers a.png as id 3 and fades it into slot 3 at (100,50).
int CommandChara(const ScriptTokens& tokens) {
  const char* file = RequireToken(tokens, 5);
  if (!file) return 1;
  const int x = TokenNumber(tokens, 1);
  const int y = TokenNumber(tokens, 2);
  const int id = TokenNumber(tokens, 3);
  const int slot = TokenNumber(tokens, 4);
  if (!ValidIdAndSlot(id, slot)) return 1;
  if (TokenIs(tokens, 5, "bstop")) StopMusic();
  Trace("立ち絵: %s を座標(%d,%d)に表示するよ\n", file, x, y);
  RegisterImage(id, file);
  ShowOnStage(id, slot, x, y, kEntryFadeIn);
  CountCharacterOnStage();
  return 1;
}

// Shows an image already registered under the id. Unlike @@chara it registers nothing.
int CommandCharaLoad(const ScriptTokens& tokens) {
  if (!RequireToken(tokens, 4)) return 1;
  const int id = TokenNumber(tokens, 1);
  const int slot = TokenNumber(tokens, 2);
  if (!ValidIdAndSlot(id, slot)) return 1;
  ShowOnStage(id, slot, TokenNumber(tokens, 3), TokenNumber(tokens, 4), kEntryFadeIn);
  CountCharacterOnStage();
  return 1;
}

int CommandBack(const ScriptTokens& tokens) {
  if (SlideDirection != 1) StartSlideTransition("", 1, 0);
  ReloadSceneImages();
  // With three or more tokens, the last token is read as a filter word and characters stay. With
  // fewer, every display slot is cleared first.
  if (Token(tokens, 2)) {
    ApplyBackgroundFilter(Token(tokens, tokens.count - 1));
  } else if (OnStageCount != 0) {
    Trace("%d人･･････誰かいるみたいだね、退場してもらおうか\n", OnStageCount);
    ClearDisplaySlots();
  }
  const char* file = Token(tokens, 1);
  bool fileLoaded = false;
  if (!IsBlackBackground(file)) {
    fileLoaded = RegisterBackground(file);
  } else {
    ForgetSavedBackground();
    Trace("背景黒くしていいんだよね？\n");
    AnimateSlot(kBackgroundSlot, kSlotLeave);
  }
  StopNewestEffectSound();
  // "pout" in token 2 moves the "bstop" check to token 3. For "@@back,a.jpg,pout,bstop", the
  // filter word "bstop" matches nothing, the background blur-fades in, and the music stops.
  if (TokenIs(tokens, 2, "pout")) {
    ShowOnStage(kBackgroundId, kBackgroundSlot, 0, 0, kEntryBlurFadeIn);
    if (TokenIs(tokens, 3, "bstop")) StopMusicIfPlaying();
  } else {
    if (TokenIs(tokens, 2, "bstop")) StopMusicIfPlaying();
    ShowOnStage(kBackgroundId, kBackgroundSlot, 0, 0, kEntryFadeIn);
  }
  // While skipping a new background is there at once.
  if (SkipActive && fileLoaded) ShowSlotAtOnce(kBackgroundSlot);
  return 1;
}

int CommandQuake(const ScriptTokens& tokens) {
  // "s" limits the shake to 2. "l", any other word or no token limits it to 6. The shake runs only
  // when slot 1 is occupied.
  if (TokenIs(tokens, 1, "s")) {
    SetShakeLimit(2);
    Trace("揺れは小さくて大丈夫？\n");
  } else {
    SetShakeLimit(6);
    Trace(TokenIs(tokens, 1, "l") ? "揺れは大きくてもいいのかな･･･？\n"
                                  : "指定されてないみたいだけど大丈夫？\n");
  }
  if (SlotOrTrace(kBackgroundSlot)) {
    AnimateSlot(kBackgroundSlot, kSlotShake);
    Trace("背景を揺らすよ、上手くいくかな\n");
  }
  return 1;
}

int CommandPintOut(const ScriptTokens&) {
  SetSlotMode(kBackgroundSlot, kSlotBlurFadeIn);
  return 1;
}

// A missing slot token answers -1. Otherwise the result is 0 after the fall is set up.
int CommandFall(const ScriptTokens& tokens) {
  if (!Token(tokens, 1)) {
    Trace("落下指定が失敗したみたいだね\n");
    return -1;
  }
  const int n = TokenNumber(tokens, 1);
  // The click-wait holds whether or not the slot is occupied: the player's click ends it.
  SetClickWait();
  SetSlotMode(n, kSlotFall);
  Trace("%d が落下するみたいだね。大丈夫かな...？\n", n);
  return 0;
}

int CommandMove(const ScriptTokens& tokens) {
  if (!RequireToken(tokens, 1)) return 1;
  const int n = TokenNumber(tokens, 1);
  Trace("探すのは%dだね？\n", n);
  // AnimateSlot's result tells whether a slot with that number was found.
  if (AnimateSlot(n, kSlotMove)) {
    Trace("見つけた！\n");
    Trace("そっち、いっていいかな？\n");
  } else {
    Trace("ごめん、見つけられなかったみたいだ・・・\n");
  }
  return 1;
}

int CommandChangeFace(const ScriptTokens& tokens) {
  const char* file = RequireToken(tokens, 3);
  if (!file) return 1;
  Trace("表情変化をしてみようか\n");
  const int oldSlot = TokenNumber(tokens, 1);
  const int newSlot = TokenNumber(tokens, 2);
  if (!NumberInRange("スロット", newSlot, 1, kStageSize)) return 1;
  int x = 0;
  int y = 0;
  // The new face takes the old slot's position. When no slot fades out, it takes (0,0).
  if (const DisplaySlot* slot = FadeOutFace(oldSlot)) {
    x = slot->x;
    y = slot->y;
    Trace("表情変化前に指定したグラフィック%dが見つかったよ\n", slot->slotNumber - 1);
  }
  // Looks for the file among registered ids from kFirstCharacter up, comparing at most
  // kImageNameSize bytes. With b.png registered as id 6, "@@changeface,4,5,b.png" shows id 6 in
  // slot 5 at slot 4's position.
  for (int id = kFirstCharacter; id <= kStageSize; ++id) {
    const ImageRegistryEntry& entry = ImageRegistry[id - 1];
    if (entry.imageId == 0 || std::strncmp(entry.fileName, file, kImageNameSize) != 0) continue;
    Trace("既に登録済みの画像みたいだね\n");
    Trace("登録済みの画像だったみたいだね\n");
    ShowOnStage(entry.imageId, newSlot, x, y, kEntryQuickFadeIn);
    return 1;
  }
  Trace("未登録の画像だったみたいだね\n");
  // If the file is not registered, it is registered under an id equal to the new slot number.
  RegisterImage(newSlot, file);
  ShowOnStage(newSlot, newSlot, x, y, kEntryQuickFadeIn);
  return 1;
}

int CommandDelChara(const ScriptTokens& tokens) {
  if (!RequireToken(tokens, 1)) return 1;
  const int n = TokenNumber(tokens, 1);
  // imageId stays -1 when no slot has the number.
  int imageId = -1;
  if (const DisplaySlot* slot = FindSlotByNumber(n)) {
    AnimateSlot(n, kSlotLeave);
    imageId = slot->imageId;
  } else {
    Trace("%d行目　もしかすると%dの完全削除に失敗しているかもしれない\n",
          TheScriptBuffer.lineIndex + 1, n);
  }
  CountCharacterOffStage();
  UnregisterImage(imageId);
  return 1;
}

int CommandHide(const ScriptTokens& tokens) {
  if (!RequireToken(tokens, 1)) return 1;
  const int n = TokenNumber(tokens, 1);
  Trace("ID %d のキャラを退場させるね\n", n);
  // Unlike @@delchara, the image stays registered.
  AnimateSlot(n, kSlotLeave);
  CountCharacterOffStage();
  return 1;
}

int CommandAllDel(const ScriptTokens&) {
  Trace("キャラを全員退場させるね\n");
  RequestAllClear();
  return 1;
}

int CommandBlink(const ScriptTokens& tokens) {
  if (!RequireToken(tokens, 3)) return 1;
  const int count = TokenNumber(tokens, 1);
  const int period = TokenNumber(tokens, 2);
  if (!NumberInRange("瞬きの周期", period, 1, 1 << 30)) return 1;
  // Without a background nothing would draw the blink, and a wait on it would never end.
  if (!SlotOrTrace(kBackgroundSlot)) return 1;
  // For example, with period 10 and FrameDelay 2, step = (540/10)*100/2 = 2700. Any period above
  // 540 gives 0, which the next step raises to 1.
  int step = (540 / period) * 100;
  if (FrameDelay != 0) step /= FrameDelay;
  // A step of 0 would leave half-closed eyelids standing for ever.
  if (step == 0) step = 1;
  StartBlink(step, count);
  // A third token of "true" makes the script wait until the blink is over.
  if (TokenIs(tokens, 3, "true")) HoldWait(WaitHolder::kBlink);
  return 1;
}

int CommandZoom(const ScriptTokens& tokens) {
  if (!RequireToken(tokens, 1)) return 1;
  const int kind = TokenNumber(tokens, 1);
  const bool background = SlotOrTrace(kBackgroundSlot);
  // Kind 11 zooms by a factor of at least 1. Any other kind makes the background static at factor
  // 1. The factor is set even when slot 1 is empty.
  if (kind == 11) {
    if (!RequireToken(tokens, 2)) return 1;
    const int factor = TokenNumber(tokens, 2);
    if (!NumberInRange("ズーム倍率", factor, 1, 1 << 30)) return 1;
    if (background) AnimateSlot(kBackgroundSlot, kSlotZoom);
    SetZoomFactor(factor);
  } else {
    if (background) AnimateSlot(kBackgroundSlot, kSlotStatic);
    SetZoomFactor(1);
  }
  return 1;
}
