// Script commands that start and stop the screen effects, the transitions and the battle
// overlay. They only set state and call the effects' start operations; the drawing and the
// timing belong to the effects themselves.
#include <cstring>

#include "game/core/core.h"
#include "game/scene/scene.h"
#include "game/script/command_tokens.h"
#include "game/script/script.h"
#include "game/story/story.h"

namespace {

constexpr int kShootWaitSlots = 10;

// One of the overlay's mode lamps as "@@usaMode" switches it.
struct ModeLamp {
  const char* name;
  OverlayMode mode;
  const char* onTrace;  // nullptr: no trace
  const char* offTrace;
  const char* badValueTrace;
};

const ModeLamp kModeLamps[] = {
    {"standBy", OverlayMode::kStandby, nullptr, nullptr,
     "スタンバイモードの指定がおかしいかもしれないね\n"},
    {"highFration", OverlayMode::kHighFration,
     "ハイフレーションモードを起動\n限界時間に注意してね\n",
     "ハイフレーションモードを終了するよ\nあとでちゃんと整備しなきゃね\n",
     "ハイフレーションモードの指定がおかしいかもしれないね\n"},
    {"supression", OverlayMode::kSuppression, "サプレッションモードを起動\n",
     "サプレッションモードを終了するよ\n", "サプレッションモードの指定がおかしいかもしれないね\n"},
};

const ModeLamp* FindModeLamp(const char* name) {
  for (const ModeLamp& mode : kModeLamps) {
    if (std::strncmp(name, mode.name, kScriptLineSize) == 0) return &mode;
  }
  return nullptr;
}

void SwitchModeLamp(const ModeLamp& mode, bool on) {
  SwitchOverlayMode(mode.mode, on);
  const char* trace = on ? mode.onTrace : mode.offTrace;
  if (trace) Trace("%s", trace);
}

}  // namespace

int CommandAttack(const ScriptTokens& tokens) {
  Trace("攻撃エフェクト上手くいくかな？\n");
  const char* file = Token(tokens, 1);
  if (!file) {
    StartSlideTransition("", 1, 0);
    return 1;
  }
  if (!RequireToken(tokens, 3)) return 1;
  StartSlideTransition(file, TokenNumber(tokens, 2), TokenNumber(tokens, 3));
  if (const char* sound = Token(tokens, 4)) LoadIntoSeRing(sound);
  return 1;
}

int CommandBlood(const ScriptTokens&) {
  StartBlood();
  Trace("あはは、綺麗だね\n");
  return 1;
}

// The waits are stored from the last entry down, because the sequence uses its pauses from
// entry count - 1 down to 0; entry 0, the last pause, gets no length from the script. One shot
// or none reads no wait, so the list may be left out then.
int CommandShoot(const ScriptTokens& tokens) {
  const int count = TokenNumber(tokens, 1);
  if (!NumberInRange("射撃の回数", count, 0, kShotWaitCount)) return 1;
  const char* waitList = count > 1 ? RequireToken(tokens, 2) : Token(tokens, 2);
  if (count > 1 && !waitList) return 1;
  ScriptList parts;
  SplitScriptList(waitList ? waitList : "", parts);
  int waits[kShootWaitSlots] = {};
  for (int i = 0; i < count - 1 && i < kShootWaitSlots; ++i) {
    const char* part = ListPart(parts, i);
    waits[count - 1 - i] = NumberInText(part);
    Trace("StopTemer %d = %d\n", i, waits[count - 1 - i]);
  }
  const char* sound = Token(tokens, 3);
  StartShooting(count, waits, sound ? sound : "null");
  Trace("あはは、綺麗だね\n");
  return 1;
}

int CommandFilter(const ScriptTokens& tokens) {
  if (!Token(tokens, 1)) {
    Trace("フィルター指定間違っていないかな？\n");
    return -1;
  }
  if (TokenIs(tokens, 1, "past")) {
    StartPastEffect();
    Trace("振り返ってみよう\n");
  } else if (TokenIs(tokens, 1, "blue")) {
    StartBlueEffect();
    Trace("鬱だ、シズメヨウ\n");
  } else if (TokenIs(tokens, 1, "UnBlue")) {
    StopBlueEffect();
    Trace("もう欝々とした雰囲気はごめんだね\n");
  } else if (TokenIs(tokens, 1, "normal")) {
    StopPastEffect();
    Trace("現在かな\n");
  } else {
    return -1;
  }
  return 0;
}

int CommandTimePassed(const ScriptTokens& tokens) {
  const char* file = Token(tokens, 1);
  StartCircleWipe(file ? file : "null");
  Trace("時間経過エフェクトをやってみよう\n");
  return 1;
}

int CommandRun(const ScriptTokens& tokens) {
  if (Token(tokens, 1)) {
    StopRunEffect();
    return 1;
  }
  StartRunEffect();
  return 1;
}

int CommandArmerOn(const ScriptTokens&) {
  // The overlay starts over an empty message window without a name.
  InitMessageWindow();
  SetBattleOverlay(true);
  HideSpeakerName();
  SetViewpoint(kBattleViewpoint);
  Trace("ウサちゃん起動するんだね\n");
  return 1;
}

int CommandArmerOff(const ScriptTokens&) {
  SetBattleOverlay(false);
  SetViewpoint(0);
  return 1;
}

int CommandEcm(const ScriptTokens& tokens) {
  if (!Token(tokens, 1) || TokenIs(tokens, 1, "off")) {
    SwitchOverlayMode(OverlayMode::kEcm, false);
    Trace("ECMを解除したよ\n");
    return 1;
  }
  if (TokenIs(tokens, 1, "on")) {
    SwitchOverlayMode(OverlayMode::kEcm, true);
    Trace("us1.ecmを起動\n専用回線を開くよ\n");
    return 1;
  }
  Trace("ECMモードの指定がおかしいかもしれないね\n");
  return 0;
}

// Name and value pairs from token 1 on. A name without a value switches its lamp off and ends
// the command; a value other than "on" or "off" is read as the next name.
int CommandUsaMode(const ScriptTokens& tokens) {
  int at = 1;
  while (const char* name = Token(tokens, at)) {
    const ModeLamp* mode = FindModeLamp(name);
    if (!mode) {
      at += 1;
      continue;
    }
    if (!Token(tokens, at + 1)) {
      SwitchModeLamp(*mode, false);
      return 1;
    }
    if (TokenIs(tokens, at + 1, "on") || TokenIs(tokens, at + 1, "off")) {
      SwitchModeLamp(*mode, TokenIs(tokens, at + 1, "on"));
      at += 2;
    } else {
      Trace("%s", mode->badValueTrace);
      at += 1;
    }
  }
  return 0;
}

int CommandComWindow(const ScriptTokens& tokens) {
  const char* file = Token(tokens, 1);
  if (!file) {
    Trace("誰と通信する気なのかわからないね......\n");
    return -1;
  }
  if (TokenIs(tokens, 1, "off")) {
    CloseCommWindow();
    Trace("以上、通信終わり......回線を閉じるね\n");
    return 0;
  }
  ShowCommImage(file);
  return 0;
}

int CommandZoomWin(const ScriptTokens& tokens) {
  const char* first = Token(tokens, 1);
  if (!first) {
    Trace("一体、君はどこを見たいんだい......？\n");
    return -1;
  }
  if (TokenIs(tokens, 1, "off")) {
    CloseZoomWindow();
    Trace("ズームおわり！\n");
    return 0;
  }
  if (!Token(tokens, 2)) {
    ShowZoomImage(first);
    return 0;
  }
  if (!RequireToken(tokens, 4)) return -1;
  OpenZoomWindow(TokenNumber(tokens, 1), TokenNumber(tokens, 2), TokenNumber(tokens, 3),
                 TokenNumber(tokens, 4));
  return 0;
}

int CommandUsaAlart(const ScriptTokens& tokens) {
  if (TokenIs(tokens, 1, "off")) {
    SetOverlayAlert(false);
    Trace("アラート解除、通常状態ってことでいいのかな\n");
    return 0;
  }
  if (TokenIs(tokens, 1, "on")) {
    SetOverlayAlert(true);
    Trace("損傷甚大……これ以上はまずいね\n");
    return 0;
  }
  Trace("アラート？何が起きたというのかな......？\n");
  return -1;
}
