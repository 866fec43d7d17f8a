// Loading a save slot: the slot's header row (t_save with t_save_detail and t_usa), its script,
// then the battle overlay, the window, the stage from t_gnode and t_gvnode, the message, the
// music and the lasting effects from t_effect.
//
// The header row and the script are read before anything of the scene changes: a slot without
// rows, or whose script cannot be read, leaves the game as it was. Values from the rows are
// checked before use; a stage row that names an id or slot outside 1..20 is skipped.
#include <cstring>
#include <string>
#include <utility>

#include "game/core/core.h"
#include "game/saves/save_data.h"
#include "game/saves/save_rows.h"
#include "game/scene/scene.h"
#include "game/script/script.h"
#include "game/story/story.h"

namespace {

// "@@attack" takes 0 to 6: 1 is none, 2 to 5 slide the curtain off, 0 and 6 hold it still over
// the picture.
constexpr int kFirstSlideDirection = 0;
constexpr int kLastSlideDirection = 6;

// The slot's header row, or the query's result when there is none.
int ReadHeader(GameDatabase& database, int slotId, SavedGame& rows) {
  RowSelect<SavedGame> header(database, kHeaderSelect);
  Trace("\n%d\n", header.Ready() ? kDatabaseOk : database.LastError());
  if (!header.Ready()) return database.LastError();
  return header.Read(slotId, rows);
}

// ---- Restoring, in the order the scene needs it ----

// Only a load that goes ahead replaces the backlog and the sound ring.
void ClearScene() {
  ClearBacklog();
  ReleaseSeRing();
  InitMessageWindow();
  ClearStageAndEffects();
  ClearChoice();
}

void RestoreOverlay(const SavedGame& g) {
  const BattleOverlay& o = g.overlay;
  ResetBattleOverlay();
  if (!g.overlayOn) {
    Trace("USAちゃんは起動しないのかい？\n");  // the reset left it off
    return;
  }
  Trace("USAちゃんを起動するんだね\n");
  RestoreStartedOverlay();
  const bool suppression = o.SuppressionOn != 0;
  SwitchOverlayMode(OverlayMode::kSuppression, suppression);
  Trace(suppression ? "サプレッションモードを起動\n" : "サプレッションモードを終了するよ\n");
  SwitchOverlayMode(OverlayMode::kStandby, o.StartupComplete != 0);
  const bool highFration = o.HighFrationOn != 0;
  SwitchOverlayMode(OverlayMode::kHighFration, highFration);
  Trace(highFration ? "ハイフレーションモードを起動\n限界時間に注意してね\n"
                    : "ハイフレーションモードを終了するよ\nあとでちゃんと整備しなきゃね\n");
  const bool ecm = o.EcmOn != 0;
  SwitchOverlayMode(OverlayMode::kEcm, ecm);
  Trace(ecm ? "us1.ecmを起動\n専用回線を開くよ\n" : "ECMを解除したよ\n");
  // A zoom window on a stage rectangle is reopened once the stage stands again.
  if (o.ZoomOpen && o.ZoomRect.h == 0) ShowZoomImage(o.ZoomTag);
  if (o.CommOpen) ShowCommImage(o.CommImageName);
  const bool enemy = o.EnemyFlag != 0;
  RestoreOverlayEnemies(enemy ? o.EnemyRotation : 0, enemy ? o.EnemyCount : 0, o.Tags);
  if (o.AlertOn) {
    SetOverlayAlert(true);
    Trace("損傷甚大……これ以上はまずいね\n");
  }
}

// The last non-empty line of the message (0 when all are empty).
int LastMessageLine(const MessageWindowState& m) {
  int last = 0;
  for (int i = 0; i < kMessageLines; ++i) {
    if (m.messageLines[i][0] != '\0') last = i;
  }
  return last;
}

// The slide as it was saved, its curtain included; a direction no command can set ends it.
void RestoreSlide(const SavedGame& g) {
  int direction = g.slideDirection;
  if (direction < kFirstSlideDirection || direction > kLastSlideDirection) {
    Trace("スライドの向き%dは範囲外だから、スライドは止めておくね\n", direction);
    direction = 1;
  }
  StartSlideTransition(g.slideImage, direction, 2);
}

void RestoreWindowAndScript(const SavedGame& g, ScriptBuffer&& loaded) {
  SetViewpoint(g.viewpoint);
  ReleaseEveryWait();
  // The story goes on with the line after the saved one, within the script.
  // (ResumeLineOf answers 64 bits, so the largest stored line cannot wrap round.)
  std::int64_t next = ResumeLineOf(g.line);
  if (next < 0) next = 0;
  if (next > loaded.lines.Stored()) next = loaded.lines.Stored();
  UseLoadedScript(std::move(loaded));
  JumpToScriptLine(static_cast<std::int32_t>(next));
  for (int i = 0; i < kMessageLines; ++i) {
    Trace("%d行目！:%s\n", i, g.message.messageLines[i]);
  }
  RestoreSlide(g);
  RestoreScreenEffect(g.screenEffect);
  Trace("読み込んだBGM名は%sだね　あってるかな？\n", g.bgmName);
  const bool centre = g.message.centreMode != 0;
  RestoreCentreModes(centre, centre && g.message.whiteCentreMode != 0);
}

bool InStage(int number) { return number >= 1 && number <= kStageSize; }

void RestoreRegistry(GameDatabase& database, int slotId) {
  RowSelect<SavedStageRow> select(database, kRegistrySelect);
  for (int k = 0; k < kStageSize; ++k) {
    const int rowId = SlotRowId(slotId, k);
    SavedStageRow row{};
    const int rc = select.Read(rowId, row);
    if (rc != kDatabaseRow) {
      Trace("グラフィックが読み込めないなんて致命的だね！ %d\n", rc);
      continue;
    }
    const int imageId = row.entry.imageId;
    if (imageId != 0 && !InStage(imageId)) {
      Trace("ID %d の画像は範囲外だから飛ばすね\n", imageId);
    } else if (imageId != 0) {
      RegisterImage(imageId, row.entry.fileName);
    }
    Trace("\nID = %d\n", rowId);
  }
}

void RestoreDisplaySlots(GameDatabase& database, int slotId) {
  RowSelect<SavedStageRow> select(database, kDisplaySelect);
  for (int k = 0; k < kStageSize; ++k) {
    SavedStageRow row{};
    const int rc = select.Read(SlotRowId(slotId, k), row);
    if (rc != kDatabaseRow) {
      Trace("グラフィックが致命的だね！ %d\n", rc);
      continue;
    }
    const DisplaySlot& slot = row.slot;
    const int imageId = slot.imageId;
    const int slotNumber = slot.slotNumber;
    const int mode = slot.mode;
    if (imageId == 0) continue;
    if (!InStage(imageId) || !InStage(slotNumber)) {
      Trace("ID %d スロット %d は範囲外だから飛ばすね\n", imageId, slotNumber);
      continue;
    }
    // A slot that was leaving the stage has left it.
    if (mode == kSlotLeave || mode == kSlotFadeOutUnregister) continue;
    // A fade-in starts again, a blurred picture is blurred again; every other animation comes
    // back still.
    const int kind = mode == kSlotFadeIn       ? kEntryFadeIn
                     : mode == kSlotBlurFadeIn ? kEntryBlurFadeIn
                                               : kEntryKeepMode;
    PutBackOnStage(imageId, slotNumber, kind,
                   {slot.x, slot.y, row.orgx, row.orgy, slot.bright != 0});
  }
}

void RestoreStage(GameDatabase& database, int slotId, const SavedGame& g) {
  Trace("reset Counter is %d now Exists is %d\n", OnStageCount, 0);  // ClearScene emptied the stage
  RestoreRegistry(database, slotId);
  RestoreDisplaySlots(database, slotId);
  Trace("Load ended  now Exists is %d\n", OnStageCount);
  const BattleOverlay& o = g.overlay;
  if (OverlayActive && o.ZoomOpen && o.ZoomRect.h != 0) {
    ReopenZoomWindow(o.ZoomRect.x, o.ZoomRect.y, o.ZoomRect.w, o.ZoomRect.h);
  }
}

void RestoreMessage(const MessageWindowState& m) {
  const char* const lines[kMessageLines] = {m.messageLines[0], m.messageLines[1],
                                            m.messageLines[2]};
  const int last = LastMessageLine(m);
  RestoreMessageFromSave(lines, m.shownSpeaker, last);
  Trace("line is %d len is %d\n", last, MessageState.lastLineLength);
}

void RestoreLastingEffects(GameDatabase& database, int slotId) {
  RowSelect<SavedGame> select(database, kEffectSelect);
  SavedGame effects{};  // without a row every flag reads 0
  select.Read(slotId, effects);
  RestoreEffectsFromSave(effects.runActive != 0, effects.pastActive != 0, effects.blueActive != 0);
}

// A save made while a choice waited holds the "@@select" line as its last line run: the choice
// is put up again, and the click that picks a row goes on with the story as before the save.
void RestorePendingChoice() {
  const ScriptBuffer& buffer = TheScriptBuffer;
  const std::int32_t selectLine = buffer.lineIndex - 1;
  if (selectLine < 0 || selectLine >= buffer.lines.Stored()) return;
  const char* line = buffer.lines[selectLine];
  constexpr const char kSelect[] = "@@select,";
  if (std::strncmp(line, kSelect, sizeof kSelect - 1) != 0) return;
  ExecuteScriptLine(line);
}

}  // namespace

bool LoadFromSlot(int slotId) {
  if (!IsSaveSlotId(slotId)) {
    Trace("スロット%dはロードできないよ(1..%d)\n", slotId, kSaveSlotCount);
    return false;
  }
  GameDatabase database(kDescriptionFile);
  if (!database.IsOpen()) {
    Trace("error\n\n");
    return false;
  }
  SavedGame header{};
  const int rc = ReadHeader(database, slotId, header);
  if (rc != kDatabaseRow) {
    Trace("セーブテーブルの取得に失敗したね %d\n", rc);
    return false;
  }
  ScriptBuffer loaded;
  if (LoadScript(header.scriptPath, loaded) != 0) {
    Trace("セーブデータのスクリプトが読めないから、今の場面のままタイトルに戻るね\n");
    return false;
  }

  ClearScene();
  RestoreOverlay(header);
  RestoreWindowAndScript(header, std::move(loaded));
  RestoreStage(database, slotId, header);
  RestoreMessage(header.message);
  StartLoadedMusic(header.bgmName);
  RestoreLastingEffects(database, slotId);
  RestorePendingChoice();
  if (ChoicePending) {
    ClearClickWait();
  } else {
    SetClickWait();
  }
  database.Close();
  return true;
}
