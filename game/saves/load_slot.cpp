// Loading a save slot: the slot's header row (t_save with t_save_detail and t_usa), its script,
// then the battle overlay, the window, the stage from t_gnode and t_gvnode, the message, the
// music and the lasting effects from t_effect.
//
// The header row and the script are read before anything of the scene changes: a slot without
// rows, or whose script cannot be read, leaves the game as it was. Values from the rows are
// checked before use; a stage row that names an id or slot outside 1..20 is skipped.
#include <cstring>
#include <utility>

#include "game/core/database.h"
#include "game/core/game_state.h"
#include "game/core/music.h"
#include "game/core/script_buffer.h"
#include "game/core/text_field.h"
#include "game/saves/save_data.h"
#include "game/scene/battle_overlay.h"
#include "game/scene/screen_effects.h"
#include "game/scene/stage.h"
#include "game/scene/transitions.h"
#include "game/script/script.h"
#include "game/story/backlog.h"
#include "game/story/choices.h"
#include "game/story/message_window.h"
#include "game/story/window_buttons.h"

namespace {

constexpr const char* kHeaderQuery =
    "select sv.name, sv.line, sv.scriptName, sd.message, sd.message2, sd.message3, sd.rubyFlg, "
    "sd.ruby, sd.ruby2, sd.ruby3, sv.month, sv.day, sd.BGM, sd.Effect, sd.EffectImage, "
    "sd.attack, sd.zoom, sd.centerFlg, sv.id,  sp_flg, sb_flg, hf_flg, ecm_flg, arm_flg, zw_flg, "
    "cw_flg, rad_flg, eum_flg, enm_rot, tag1, tag2,tag3, tag4, tag5, com_char, zoomTag ,enmNum, "
    "zx, zy, zw, zh, centerWhiteFlg, cvd, alartFlg from t_save as sv inner join t_save_detail as "
    "sd on sv.id = sd.id INNER JOIN t_usa as usa ON usa.sv_id = sv.id where sv.id = ?";
constexpr const char* kRegistryQuery = "select nodeId, graphName, id from t_gnode  where id = ? ";
constexpr const char* kDisplayQuery =
    "select nodeId,  graphId, bright, x,  y,orgx, orgy,  mode, id from t_gvnode where id = ?";
constexpr const char* kEffectQuery = "SELECT dash, past, blue FROM t_effect WHERE svId = ? ;";

// Columns of the header query.
enum HeaderColumn {
  kName = 0, kLine = 1, kScriptName = 2, kMessage1 = 3, kBgm = 12, kEffect = 13,
  kEffectImage = 14, kAttack = 15, kCenterFlag = 17, kSpFlag = 19, kSbFlag = 20, kHfFlag = 21,
  kEcmFlag = 22, kArmFlag = 23, kZwFlag = 24, kCwFlag = 25, kEumFlag = 27, kEnemyRotation = 28,
  kTag1 = 29, kCommImage = 34, kZoomTag = 35, kEnemyCount = 36, kZx = 37, kZy = 38, kZw = 39,
  kZh = 40, kCenterWhiteFlag = 41, kViewpointColumn = 42, kAlertFlag = 43,
};

constexpr int kLastScreenEffect = 8;
constexpr int kLastSlideDirection = 5;
constexpr int kScriptPathSize = 304;  // a saved script path is at most 303 bytes

// What the load takes from the header row.
struct SlotHeader {
  char speaker[kSpeakerSize] = {};
  std::int32_t line = 0;
  char scriptPath[kScriptPathSize] = {};
  char lines[kMessageLines][kMessageLineSize] = {};
  char music[kBgmNameSize] = {};
  std::int32_t effect = 0;
  char slideImage[sizeof EffectImage] = {};
  std::int32_t slideDirection = 1;
  bool centre = false;
  bool whiteCentre = false;
  std::int32_t viewpoint = 0;
  // The battle overlay.
  bool overlayOn = false;
  bool suppression = false, standby = false, highFration = false, ecm = false;
  bool zoomOpen = false, commOpen = false, enemy = false, alert = false;
  std::int32_t enemyRotation = 0, enemyCount = 0;
  std::int32_t tags[5] = {};
  char commImage[sizeof usaArmer.CommImageName] = {};
  char zoomTag[sizeof usaArmer.ZoomTag] = {};
  std::int32_t zx = 0, zy = 0, zw = 0, zh = 0;
};

// A query of one row by id.
struct Query {
  Query(sqlite3* database, const char* sql) : prepared(database, sql) {}

  // Binds the id and steps: SQLITE_ROW when the row is there.
  int Row(int id) {
    if (!statement) return SQLITE_ERROR;
    sqlite3_reset(statement);
    sqlite3_bind_int64(statement, 1, id);
    return sqlite3_step(statement);
  }
  int Int(int column) const { return sqlite3_column_int(statement, column); }
  bool IsOne(int column) const { return Int(column) == 1; }
  const unsigned char* Utf8(int column) const { return sqlite3_column_text(statement, column); }
  const void* Utf16(int column) const { return sqlite3_column_text16(statement, column); }

  PreparedStatement prepared;
  sqlite3_stmt* const statement = prepared.get();
};

void ReadOverlayColumns(const Query& q, SlotHeader& h) {
  h.overlayOn = q.IsOne(kArmFlag);
  h.suppression = q.IsOne(kSpFlag);
  h.standby = q.IsOne(kSbFlag);
  h.highFration = q.IsOne(kHfFlag);
  h.ecm = q.IsOne(kEcmFlag);
  h.zoomOpen = q.IsOne(kZwFlag);
  h.commOpen = q.IsOne(kCwFlag);
  h.enemy = q.IsOne(kEumFlag);
  h.alert = q.IsOne(kAlertFlag);
  h.enemyRotation = q.Int(kEnemyRotation);
  h.enemyCount = q.Int(kEnemyCount);
  for (int i = 0; i < 5; ++i) h.tags[i] = q.Int(kTag1 + i);
  Utf8ToField(q.Utf8(kCommImage), h.commImage);
  Utf8ToField(q.Utf8(kZoomTag), h.zoomTag);
  h.zx = q.Int(kZx);
  h.zy = q.Int(kZy);
  h.zw = q.Int(kZw);
  h.zh = q.Int(kZh);
}

// The slot's header row, or the query's result when there is none.
int ReadHeader(sqlite3* database, int slotId, SlotHeader& h) {
  Query q(database, kHeaderQuery);
  Trace("\n%d\n", q.statement ? SQLITE_OK : sqlite3_errcode(database));
  const int rc = q.Row(slotId);
  if (rc != SQLITE_ROW) return rc;
  Utf16ToField(q.Utf16(kName), h.speaker);
  h.line = q.Int(kLine);
  Utf16ToField(q.Utf16(kScriptName), h.scriptPath);
  for (int i = 0; i < kMessageLines; ++i) Utf16ToField(q.Utf16(kMessage1 + i), h.lines[i]);
  Utf8ToField(q.Utf8(kBgm), h.music);
  h.effect = q.Int(kEffect);
  Utf8ToField(q.Utf8(kEffectImage), h.slideImage);
  h.slideDirection = q.Int(kAttack);
  h.centre = q.IsOne(kCenterFlag);
  h.whiteCentre = h.centre && q.IsOne(kCenterWhiteFlag);
  h.viewpoint = q.Int(kViewpointColumn);
  ReadOverlayColumns(q, h);
  return rc;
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

void ShowLamp(KitHandle& lamp, bool on, KitHandle onImage, KitHandle offImage) {
  lamp = on ? onImage : offImage;
}

void RestoreOverlay(const SlotHeader& h) {
  ResetBattleOverlay();
  if (!h.overlayOn) {
    OverlayActive = 0;
    Trace("USAちゃんは起動しないのかい？\n");
    return;
  }
  Trace("USAちゃんを起動するんだね\n");
  OverlayActive = 1;
  ScreenEffect = 2;
  FinishOverlayBoot();
  LoadBattleOverlayImages();  // started: the start-up's own pictures are not needed
  BattleOverlay& o = usaArmer;
  o.SuppressionOn = h.suppression;
  ShowLamp(o.SuppressionLamp, h.suppression, o.SuppressionOnImage, o.SuppressionOffImage);
  Trace(h.suppression ? "サプレッションモードを起動\n" : "サプレッションモードを終了するよ\n");
  ShowLamp(o.StandbyLamp, h.standby, o.StandbyOnImage, o.StandbyOffImage);
  o.HighFrationOn = h.highFration;
  ShowLamp(o.HighFrationLamp, h.highFration, o.HighFrationOnImage, o.HighFrationOffImage);
  Trace(h.highFration ? "ハイフレーションモードを起動\n限界時間に注意してね\n"
                      : "ハイフレーションモードを終了するよ\nあとでちゃんと整備しなきゃね\n");
  o.EcmOn = h.ecm;
  ShowLamp(o.RadarPanel, h.ecm, o.RadarOnImage, o.RadarOffImage);
  ShowLamp(o.EcmLamp, h.ecm, o.EcmOnImage, o.EcmOffImage);
  Trace(h.ecm ? "us1.ecmを起動\n専用回線を開くよ\n" : "ECMを解除したよ\n");
  // A zoom window on a stage rectangle is reopened once the stage stands again.
  if (h.zoomOpen && h.zh == 0) ShowZoomImage(h.zoomTag);
  if (h.commOpen) ShowCommImage(h.commImage);
  o.EnemyRotation = h.enemy ? h.enemyRotation : 0;
  o.EnemyCount = h.enemy ? h.enemyCount : 0;
  o.EnemyFlag = 1;
  if (o.EnemyImage > 0) ReleaseHandle(o.EnemyImage);
  o.EnemyImage = OpenImage("./06/rader1enemy.png");
  std::memcpy(o.Tags, h.tags, sizeof o.Tags);
  if (h.alert) {
    o.AlertOn = 1;
    Trace("損傷甚大……これ以上はまずいね\n");
  }
}

// The last non-empty line of the message (0 when all are empty).
int LastMessageLine(const SlotHeader& h) {
  int last = 0;
  for (int i = 0; i < kMessageLines; ++i) {
    if (h.lines[i][0] != '\0') last = i;
  }
  return last;
}

void RestoreWindowAndScript(const SlotHeader& h, ScriptBuffer& buffer, ScriptBuffer& loaded) {
  SetViewpoint(h.viewpoint);
  WaitFlag = 0;
  buffer = std::move(loaded);
  // The story goes on with the line after the saved one, within the script.
  // (ResumeLineOf answers 64 bits, so the largest stored line cannot wrap round.)
  std::int64_t next = ResumeLineOf(h.line);
  if (next < 0) next = 0;
  if (next > buffer.lines.Stored()) next = buffer.lines.Stored();
  buffer.lineIndex = static_cast<std::int32_t>(next);
  for (int i = 0; i < kMessageLines; ++i) Trace("%d行目！:%s\n", i, h.lines[i]);
  const bool knownDirection = h.slideDirection >= 1 && h.slideDirection <= kLastSlideDirection;
  StartSlideTransition(h.slideImage, knownDirection ? h.slideDirection : 1, 2);
  ScreenEffect = h.effect >= 0 && h.effect <= kLastScreenEffect ? h.effect : 0;
  Trace("読み込んだBGM名は%sだね　あってるかな？\n", h.music);
  MessageState.centreMode = h.centre;
  MessageState.whiteCentreMode = h.whiteCentre;
}

bool InStage(int number) { return number >= 1 && number <= kStageSize; }

void RestoreRegistry(sqlite3* database, int slotId) {
  Query q(database, kRegistryQuery);
  for (int k = 0; k < kStageSize; ++k) {
    const int rowId = SlotRowId(slotId, k);
    const int rc = q.Row(rowId);
    if (rc != SQLITE_ROW) {
      Trace("グラフィックが読み込めないなんて致命的だね！ %d\n", rc);
      continue;
    }
    const int imageId = q.Int(0);
    if (imageId != 0 && !InStage(imageId)) {
      Trace("ID %d の画像は範囲外だから飛ばすね\n", imageId);
    } else if (imageId != 0) {
      char fileName[kImageNameSize];
      Utf16ToField(q.Utf16(1), fileName);
      RegisterImage(imageId, fileName);
    }
    Trace("\nID = %d\n", rowId);
  }
}

void RestoreDisplaySlots(sqlite3* database, int slotId) {
  Query q(database, kDisplayQuery);
  for (int k = 0; k < kStageSize; ++k) {
    const int rc = q.Row(SlotRowId(slotId, k));
    if (rc != SQLITE_ROW) {
      Trace("グラフィックが致命的だね！ %d\n", rc);
      continue;
    }
    const int imageId = q.Int(0);
    const int slotNumber = q.Int(1);
    const int mode = q.Int(7);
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
    ShowOnStage(imageId, slotNumber, q.Int(3), q.Int(4), kind);
    DisplaySlot& slot = DisplaySlots[slotNumber - 1];
    if (q.Int(2) != 0) slot.bright = 255;
    orgx[slotNumber - 1] = q.Int(5);
    orgy[slotNumber - 1] = q.Int(6);
    if (imageId != 1) OnStageCount += 1;  // the background does not count
  }
}

void RestoreStage(sqlite3* database, int slotId, const SlotHeader& h) {
  Trace("reset Counter is %d now Exists is %d\n", OnStageCount, 0);
  OnStageCount = 0;
  RestoreRegistry(database, slotId);
  RestoreDisplaySlots(database, slotId);
  Trace("Load ended  now Exists is %d\n", OnStageCount);
  if (OverlayActive && h.zoomOpen && h.zh != 0) ReopenZoomWindow(h.zx, h.zy, h.zw, h.zh);
}

void RestoreMessage(const SlotHeader& h) {
  MessageWindowState& m = MessageState;
  for (int i = 0; i < kMessageLines; ++i) CopyTextField(m.messageLines[i], h.lines[i]);
  CopyTextField(m.shownSpeaker, h.speaker);
  CopyTextField(m.speakerName, h.speaker);
  m.rubyShown = m.rubyPending;
  const int last = LastMessageLine(h);
  const int length = static_cast<int>(std::strlen(m.messageLines[last]));
  m.lastLine = last;
  m.typingLine = last;
  m.lastLineLength = length;
  m.typingPos = length;  // the message stands fully typed
  m.typingDone = 0;
  AppendBacklog(h.speaker, m.messageLines, length, last + 1);
  Trace("line is %d len is %d\n", last, length);
}

void RestoreMusic(const SlotHeader& h) {
  if (h.music[0] == '\0' || FieldEquals(h.music, "NULL")) {
    HaltSound(BgmHandle);
    if (BgmHandle > 0) ReleaseHandle(BgmHandle);
    BgmHandle = -1;
    BgmFading = 0;
    CopyTextField(BgmName, "NULL");
    return;
  }
  StartMusic(h.music, true);
}

void RestoreLastingEffects(sqlite3* database, int slotId) {
  Query q(database, kEffectQuery);
  const bool found = q.Row(slotId) == SQLITE_ROW;
  if (found && q.IsOne(0)) {
    ScreenEffect = 6;
    SpeedLineTime = MillisecondClock();
    SpeedLineFrame = 0;
    RunActive = 1;
  } else {
    RunActive = 0;
  }
  if (found && q.IsOne(1)) {
    PastActive = 1;
    ScreenEffect = 1;
  } else {
    PastActive = 0;
  }
  if (found && q.IsOne(2)) {
    BlueActive = 1;
    ScreenEffect = 8;
  } else {
    BlueActive = 0;
    if (!IsEffectActive()) ScreenEffect = 0;
  }
}

// A save made while a choice waited holds the "@@select" line as its last line run: the choice
// is put up again, and the click that picks a row goes on with the story as before the save.
void RestorePendingChoice(ScriptBuffer& buffer) {
  const std::int32_t selectLine = buffer.lineIndex - 1;
  if (selectLine < 0 || selectLine >= buffer.lines.Stored()) return;
  const char* line = buffer.lines[selectLine];
  constexpr const char kSelect[] = "@@select,";
  if (std::strncmp(line, kSelect, sizeof kSelect - 1) != 0) return;
  ExecuteScriptLine(line, buffer);
}

}  // namespace

bool LoadFromSlot(ScriptBuffer& buffer, int slotId) {
  if (!IsSaveSlotId(slotId)) {
    Trace("スロット%dはロードできないよ(1..%d)\n", slotId, kSaveSlotCount);
    return false;
  }
  GameDatabase connection(kDescriptionFile);
  sqlite3* database = connection.get();
  if (!database) {
    Trace("error\n\n");
    return false;
  }
  SlotHeader header;
  const int rc = ReadHeader(database, slotId, header);
  if (rc != SQLITE_ROW) {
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
  RestoreWindowAndScript(header, buffer, loaded);
  RestoreStage(database, slotId, header);
  RestoreMessage(header);
  RestoreMusic(header);
  RestoreLastingEffects(database, slotId);
  RestorePendingChoice(buffer);
  ClickWait = ChoicePending ? 0 : 1;
  connection.Close();
  return true;
}
