// Saving the game into a slot: the slot's rows of every save table in one transaction, then its
// thumbnail and its record on the page shown.
//
// The transaction holds t_save, t_save_detail, t_usa, the twenty t_gnode and t_gvnode rows,
// t_effect and the script's read-through line in t_scenario. The first statement that fails, or
// a slot row that is missing, rolls all of it back, so a failed save leaves the slot exactly as
// it was. Texts are bound as parameters, each from a UTF-8 buffer of its own that stays unchanged
// until its statement has been stepped.
#include <cstring>
#include <string>

#include "game/core/database.h"
#include "game/core/music.h"
#include "game/core/script_buffer.h"
#include "game/core/text_field.h"
#include "game/saves/save_data.h"
#include "game/scene/battle_overlay.h"
#include "game/scene/screen_effects.h"
#include "game/scene/stage.h"
#include "game/scene/transitions.h"
#include "game/story/message_window.h"
#include "game/story/window_buttons.h"

namespace {

constexpr const char* kScreenCapturePath = "./save/kari.png";

constexpr const char* kHeaderUpdate =
    "update t_save set name = ?, message = ?, month = ?, day = ?, line = ?, scriptName = ?, "
    "Screen = ? where id = ?";
constexpr const char* kDetailUpdate =
    "update t_save_detail set message = ?, message2 = ?, message3 = ?, ruby = ?, ruby2 = ?, "
    "ruby3 = ?, rubyFlg = ?,  EffectImage = ?, Effect = ?, BGM = ?, attack = ?, zoom = ?,  "
    "centerFlg = ?, centerWhiteFlg = ?,cvd = ? where id = ?";
constexpr const char* kOverlayUpdate =
    "update t_usa set  sp_flg = ?, sb_flg = ?, hf_flg = ?, ecm_flg = ?, arm_flg = ?, zw_flg = ?, "
    "cw_flg = ?, rad_flg = ?,eum_flg = ?,alartFlg = ?, enm_rot = ?, tag1 = ?, tag2 = ?,tag3 = ?, "
    "tag4 = ?, tag5 = ?,com_char = ?, zoomTag = ?, enmNum = ?, zx = ?, zy = ?, zw = ?, zh = ? "
    "where sv_id = ?;";
constexpr const char* kRegistryUpdate =
    "update t_gnode set  graphName = ?, nodeId = ? where id = ? and saveNo = ?";
constexpr const char* kDisplayUpdate =
    "update t_gvnode set graphId = ?, nodeId = ?, bright = ?, x = ?, y = ?,orgx = ?, orgy = ?, "
    "mode = ? where id = ? and saveNo = ?";
constexpr const char* kEffectUpdate =
    "UPDATE t_effect SET (dash, past, blue) =  ( ?, ?, ?) WHERE svId = ? ;";
constexpr const char* kReadThroughUpdate =
    "UPDATE t_scenario SET currentLine = ? where scriptName = ?;";

// An update with its values bound by position.
class Statement {
 public:
  Statement(sqlite3* database, const char* sql) : database_(database), prepared_(database, sql) {}

  bool Ready() const { return statement_ != nullptr; }
  void Reset() { sqlite3_reset(statement_); }
  void Int(int index, int value) { sqlite3_bind_int(statement_, index, value); }
  void Text(int index, const std::string& utf8) {
    sqlite3_bind_text(statement_, index, utf8.c_str(), -1, SQLITE_STATIC);
  }
  void Null(int index) { sqlite3_bind_null(statement_, index); }
  // Steps an update: true when it ran and, with mustMatch, changed exactly one row. A slot row
  // that is missing must not pass for a stored save.
  bool Update(bool mustMatch) {
    const int rc = sqlite3_step(statement_);
    lastResult_ = rc;
    if (rc != SQLITE_DONE) return false;
    return !mustMatch || sqlite3_changes(database_) == 1;
  }
  int LastResult() const { return lastResult_; }

 private:
  sqlite3* database_;
  PreparedStatement prepared_;
  sqlite3_stmt* const statement_ = prepared_.get();
  int lastResult_ = SQLITE_OK;
};

int Flag(bool on) { return on ? 1 : 0; }

// A text as a quoted SQL literal, for the trace of the header row: quotes inside it doubled (a
// CP932 trail byte is never a quote).
std::string QuotedForTrace(const char* text) {
  std::string quoted;
  for (const char* c = text; *c != '\0'; ++c) {
    quoted += *c;
    if (*c == '\'') quoted += '\'';
  }
  return quoted;
}

bool ReportStep(bool ok) {
  Trace(ok ? "成功かな\n" : "失敗したみたいだ\n\n");
  return ok;
}

// ---- The rows ----

bool WriteHeaderRow(sqlite3* database, int slotId, int line, const std::string& thumbnail) {
  const MessageWindowState& m = MessageState;
  const std::string speaker = SaveTextUtf8(m.shownSpeaker);
  const std::string message = SaveTextUtf8(m.messageLines[0]);
  const std::string script = SaveTextUtf8(TheScriptBuffer.nowScript);
  Statement update(database, kHeaderUpdate);
  Trace("update t_save set name = '%s', message = '%s', month = %d, day = %d, line = %d, "
        "scriptName = '%s', Screen = '%s' where id = %d \n",
        QuotedForTrace(m.shownSpeaker).c_str(), QuotedForTrace(m.messageLines[0]).c_str(), 0, 0,
        line, QuotedForTrace(TheScriptBuffer.nowScript).c_str(), thumbnail.c_str(), slotId);
  if (!update.Ready()) {
    Trace("セーブ失敗したみたいだ    %d\n\n", sqlite3_errcode(database));
    return false;
  }
  update.Text(1, speaker);
  update.Text(2, message);
  update.Int(3, 0);
  update.Int(4, 0);
  update.Int(5, line);
  update.Text(6, script);
  update.Text(7, thumbnail);
  update.Int(8, slotId);
  if (update.Update(true)) return true;
  Trace("セーブ失敗したみたいだ    %d\n\n", update.LastResult());
  return false;
}

bool WriteDetailRow(sqlite3* database, int slotId) {
  const MessageWindowState& m = MessageState;
  std::string lines[kMessageLines];
  std::string ruby[kMessageLines];
  for (int i = 0; i < kMessageLines; ++i) {
    Trace("%s\n", m.messageLines[i]);
    lines[i] = SaveTextUtf8(m.messageLines[i]);
    ruby[i] = m.rubyShown ? SaveTextUtf8(m.rubyLines[i]) : std::string("null");
  }
  if (m.rubyShown) {
    for (const char* rubyLine : m.rubyLines) Trace("%s\n", rubyLine);
  } else {
    Trace("notRuby\n");
  }
  char slideImage[sizeof EffectImage];
  CopyTextField(slideImage, EffectImage);
  const std::string slide = SaveTextUtf8(slideImage);
  const std::string music = SaveTextUtf8(BgmName);

  Statement update(database, kDetailUpdate);
  Trace("detail の保存は");
  if (!update.Ready()) return ReportStep(false);
  update.Reset();
  for (int i = 0; i < kMessageLines; ++i) {
    update.Text(1 + i, lines[i]);
    update.Text(4 + i, ruby[i]);
  }
  update.Int(7, Flag(m.rubyShown));
  update.Text(8, slide);
  update.Int(9, ScreenEffect);
  update.Text(10, music);
  update.Int(11, SlideDirection);
  update.Int(12, ZoomFactor);
  update.Int(13, Flag(m.centreMode));
  if (m.centreMode) {
    update.Int(14, Flag(m.whiteCentreMode));
  } else {
    update.Null(14);  // the white page means nothing without the centre mode
  }
  update.Int(15, Viewpoint);
  update.Int(16, slotId);
  return ReportStep(update.Update(true));
}

bool WriteOverlayRow(sqlite3* database, int slotId) {
  const BattleOverlay& o = usaArmer;
  std::int32_t flags[10];
  PackBattleUiFlags(flags);
  const std::string commImage = SaveTextUtf8(o.CommImageName);
  const std::string zoomTag = SaveTextUtf8(o.ZoomTag);

  Statement update(database, kOverlayUpdate);
  if (!update.Ready()) {
    Trace("usaArmer の保存は");
    return ReportStep(false);
  }
  update.Reset();
  for (int i = 0; i < 10; ++i) {
    update.Int(1 + i, flags[i]);
    Trace("usTest %d : %d\n", 1 + i, flags[i]);
  }
  update.Int(11, o.EnemyRotation);
  for (int i = 0; i < 5; ++i) update.Int(12 + i, o.Tags[i]);
  update.Text(17, commImage);
  update.Text(18, zoomTag);
  update.Int(19, o.EnemyCount);
  update.Int(20, o.ZoomRect.x);
  update.Int(21, o.ZoomRect.y);
  update.Int(22, o.ZoomRect.w);
  update.Int(23, o.ZoomRect.h);
  update.Int(24, slotId);
  Trace("usaArmer の保存は");
  return ReportStep(update.Update(true));
}

// What t_gnode row k stores: registry entry k, or, when a background change has emptied the
// registry while a slot still shows id k + 1, that slot's image, so a load can show it again.
struct RegistryRow {
  std::int32_t imageId;
  const char* fileName;
};

RegistryRow RegistryRowOf(int k) {
  const ImageRegistryEntry& entry = ImageRegistry[k];
  if (entry.imageId != 0) return {entry.imageId, entry.fileName};
  for (const DisplaySlot& slot : DisplaySlots) {
    if (slot.slotNumber != 0 && slot.imageId == k + 1) return {slot.imageId, slot.fileName};
  }
  return {0, ""};
}

// A slot whose picture was blurred is stored as blurring in, so the load blurs it again; its
// fade-in, if any, ends at once in the loaded scene as it does for every shown slot.
std::int32_t StoredModeOf(const DisplaySlot& slot) {
  const bool settled = slot.mode == kSlotStatic || slot.mode == kSlotFadeIn ||
                       slot.mode == kSlotQuickFadeIn;
  return slot.blurred && settled ? kSlotBlurFadeIn : slot.mode;
}

// All twenty registry and display rows, free entries and empty slots included.
bool WriteStageRows(sqlite3* database, int slotId) {
  Statement registry(database, kRegistryUpdate);
  Statement display(database, kDisplayUpdate);
  if (!registry.Ready() || !display.Ready()) {
    Trace("Graphicの保存に失敗したみたいだ\n\n");
    return false;
  }
  for (int k = 0; k < kStageSize; ++k) {
    const int rowId = SlotRowId(slotId, k);
    const RegistryRow entry = RegistryRowOf(k);
    const std::string fileName = entry.imageId != 0 ? SaveTextUtf8(entry.fileName) : "";
    registry.Reset();
    registry.Text(1, fileName);
    registry.Int(2, entry.imageId);
    registry.Int(3, rowId);
    registry.Int(4, slotId);
    if (!registry.Update(true)) {
      Trace("Graphicの保存に失敗したみたいだ\n\n");
      return false;
    }

    const DisplaySlot& slot = DisplaySlots[k];
    display.Reset();
    display.Int(1, slot.slotNumber);
    display.Int(2, slot.imageId);
    display.Int(3, slot.bright);
    display.Int(4, slot.x);
    display.Int(5, slot.y);
    display.Int(6, orgx[k]);
    display.Int(7, orgy[k]);
    display.Int(8, StoredModeOf(slot));
    display.Int(9, rowId);
    display.Int(10, slotId);
    if (!display.Update(true)) {
      Trace("Visibleの保存に失敗したみたいだ\n\n");
      return false;
    }
  }
  return true;
}

bool WriteEffectRow(sqlite3* database, int slotId) {
  Statement update(database, kEffectUpdate);
  bool ok = update.Ready();
  if (ok) {
    update.Reset();
    update.Int(1, Flag(RunActive));
    update.Int(2, Flag(PastActive));
    update.Int(3, Flag(BlueActive));
    update.Int(4, slotId);
    ok = update.Update(true);
  }
  Trace(ok ? "エフェクトのフラグ関連を保存......なんだかうまくいったみたいだね\n"
           : "急ぎで作るからこんなことになるんだ\n");
  return ok;
}

// Raises the script's read-through line when the story has gone past it. A script without a
// t_scenario row has no read-through line to keep; that is no failure of the save.
bool WriteReadThroughLine(sqlite3* database) {
  const ScriptBuffer& script = TheScriptBuffer;
  if (script.lineIndex <= ReadThroughLine) return true;
  const std::string scriptName = SaveTextUtf8(script.nowScript);
  Statement update(database, kReadThroughUpdate);
  bool ok = update.Ready();
  if (ok) {
    update.Reset();
    update.Int(1, script.lineIndex);
    update.Text(2, scriptName);
    ok = update.Update(false);
  }
  if (ok) {
    Trace("%sに%dを保存......なんだかうまくいったみたいだね……別の所を調べようか\n",
          script.nowScript, script.lineIndex);
  } else {
    Trace("そもそもの原因はここだったんだね\n");
  }
  return ok;
}

bool WriteSlotRows(sqlite3* database, int slotId, int line, const std::string& thumbnail) {
  if (RunSaveStatement(database, "BEGIN") != SQLITE_OK) {
    Trace("セーブ失敗したみたいだ    %d\n\n", sqlite3_errcode(database));
    return false;
  }
  const bool written = WriteHeaderRow(database, slotId, line, thumbnail) &&
                       WriteDetailRow(database, slotId) && WriteOverlayRow(database, slotId) &&
                       WriteStageRows(database, slotId) && WriteEffectRow(database, slotId) &&
                       WriteReadThroughLine(database);
  if (written && RunSaveStatement(database, "COMMIT") == SQLITE_OK) {
    Trace("成功したよ\n\n");
    return true;
  }
  Trace("失敗したみたいだ\n\n");
  RunSaveStatement(database, "ROLLBACK");
  return false;
}

// The page record of the slot and its thumbnail, once the rows are stored.
void RefreshPageRecord(int slotId, int line, const std::string& thumbnail) {
  const int s = SlotIndexOfId(slotId);
  SaveSlotRecord& record = PageSlots[s];
  record.line = line;
  CopyTextField(record.scriptPath, TheScriptBuffer.nowScript);
  CopyTextField(record.speaker, MessageState.shownSpeaker);
  CopyTextField(record.messageHead, 30, MessageState.messageLines[0]);  // its first 29 bytes
  record.thumbnailPath = thumbnail;
  record.month = 0;
  record.day = 0;
  if (SlotThumbnails[s] > 0) ReleaseHandle(SlotThumbnails[s]);
  SlotThumbnails[s] = OpenImage(thumbnail.c_str());
}

bool SaveResumeRecord() {
  SaveSlotRecord& r = ResumeRecord;
  r.line = TheScriptBuffer.lineIndex - 1;  // the replay runs up to this line, 0 included
  Trace("%d ", r.line);
  CopyTextField(r.scriptPath, TheScriptBuffer.nowScript);
  CopyTextField(r.speaker, MessageState.shownSpeaker);
  r.messageHead[0] = '\0';
  r.thumbnailPath = "   ";
  r.month = 0;
  r.day = 0;
  Trace("%s %d %d\n%s %s\n", r.scriptPath, r.month, r.day, r.speaker, r.messageHead);
  return WriteResumeFile(r);
}

}  // namespace

void PackBattleUiFlags(std::int32_t (&out)[10]) {
  const BattleOverlay& o = usaArmer;
  const bool on = OverlayActive != 0;
  out[0] = Flag(on && o.SuppressionOn);
  out[1] = Flag(on && o.StartupComplete);
  out[2] = Flag(on && o.HighFrationOn);
  out[3] = Flag(on && o.EcmOn);
  out[4] = Flag(on);
  out[5] = Flag(on && o.ZoomOpen);
  out[6] = Flag(on && o.CommOpen);
  out[7] = Flag(on && o.RadarStarted);
  out[8] = Flag(on && o.EnemyFlag);
  out[9] = Flag(on && o.AlertOn);
}

bool SaveToSlot(int slotId) {
  if (slotId == kResumeSlotId) return SaveResumeRecord();
  if (!IsSaveSlotId(slotId)) {
    Trace("スロット%dにはセーブできないよ(1..%d)\n", slotId, kSaveSlotCount);
    return false;
  }
  GameDatabase connection(kDescriptionFile);
  sqlite3* database = connection.get();
  if (!database) {
    Trace("まずここで躓いてるね\n");
    return false;
  }
  const std::string thumbnail = ThumbnailPathOf(slotId);
  const int line = StoredLineOf(TheScriptBuffer.lineIndex);
  Trace("%d ", line);
  const bool stored = WriteSlotRows(database, slotId, line, thumbnail);
  connection.Close();
  if (!stored) return false;

  // The picture follows the rows: a save that failed never replaced the slot's thumbnail.
  EnsureSaveFolder();
  if (!CopyFileTo(kScreenCapturePath, thumbnail.c_str(), 0)) {
    Trace("サムネイル%sを作れなかったよ\n", thumbnail.c_str());
  }
  RefreshPageRecord(slotId, line, thumbnail);
  return true;
}
