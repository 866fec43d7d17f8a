// Saving the game into a slot: the slot's rows of every save table in one transaction, then its
// thumbnail and its record on the page shown.
//
// The transaction holds t_save, t_save_detail, t_usa, the twenty t_gnode and t_gvnode rows,
// t_effect and the script's read-through line in t_scenario. The first statement that fails, or
// a slot row that is missing, rolls all of it back, so a failed save leaves the slot exactly as
// it was. Texts are bound as parameters, each from a UTF-8 buffer of its own that stays unchanged
// until its statement has been stepped.
#include <cstring>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "game/core/core.h"
#include "game/saves/save_data.h"
#include "game/saves/save_rows.h"
#include "game/scene/scene.h"
#include "game/story/story.h"

namespace {

constexpr const char* kReadThroughUpdate =
    "UPDATE t_scenario SET currentLine = ? where scriptName = ?;";

int Flag(bool on) { return on ? 1 : 0; }

// A text as a quoted SQL literal, for the trace of the header row: quotes inside it doubled (a
// CP932 trail byte is never a quote).
std::string QuotedForTrace(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

// The header row's update as it would read with its values written in: the trace shows it so.
std::string HeaderTraceOf(const std::string& sql, const SlotRows& rows, int slotId) {
  std::vector<std::string> values;
  for (const SavedColumn<SlotRows>& column : kSaveTable.columns) {
    if (const auto* number = std::get_if<std::int32_t SlotRows::*>(&column.field)) {
      values.push_back(std::to_string(rows.**number));
    } else if (const auto* text = std::get_if<std::string SlotRows::*>(&column.field)) {
      values.push_back(QuotedForTrace(rows.**text));
    }
  }
  values.push_back(std::to_string(slotId));
  std::string trace;
  std::size_t next = 0;
  for (const char c : sql) {
    if (c == '?' && next < values.size()) {
      trace += values[next++];
    } else {
      trace += c;
    }
  }
  return trace + " \n";
}

bool ReportStep(bool ok) {
  Trace(ok ? "成功かな\n" : "失敗したみたいだ\n\n");
  return ok;
}

// ---- What the rows store ----

void FillHeader(SlotRows& rows, int line, const std::string& thumbnail) {
  const MessageWindowState& m = MessageState;
  rows.name = m.shownSpeaker;
  rows.headMessage = m.messageLines[0];
  rows.month = 0;
  rows.day = 0;
  rows.line = line;
  rows.scriptName = TheScriptBuffer.nowScript;
  rows.Screen = thumbnail;
}

void FillDetail(SlotRows& rows) {
  const MessageWindowState& m = MessageState;
  rows.message = m.messageLines[0];
  rows.message2 = m.messageLines[1];
  rows.message3 = m.messageLines[2];
  rows.ruby = m.rubyShown ? m.rubyLines[0] : "null";
  rows.ruby2 = m.rubyShown ? m.rubyLines[1] : "null";
  rows.ruby3 = m.rubyShown ? m.rubyLines[2] : "null";
  rows.rubyFlg = Flag(m.rubyShown);
  char slideImage[sizeof EffectImage];
  CopyTextField(slideImage, EffectImage);
  rows.EffectImage = slideImage;
  rows.Effect = ScreenEffect;
  rows.BGM = BgmName;
  rows.attack = SlideDirection;
  rows.zoom = ZoomFactor;
  rows.centerFlg = Flag(m.centreMode);
  // The white page means nothing without the centre mode: it stays NULL then.
  rows.centerWhiteFlg =
      m.centreMode ? std::optional<std::int32_t>(Flag(m.whiteCentreMode)) : std::nullopt;
  rows.cvd = Viewpoint;
}

void FillOverlay(SlotRows& rows) {
  const BattleOverlay& o = usaArmer;
  std::int32_t flags[10];
  PackBattleUiFlags(flags);
  std::int32_t SlotRows::*const flagColumns[10] = {
      &SlotRows::sp_flg,  &SlotRows::sb_flg,  &SlotRows::hf_flg, &SlotRows::ecm_flg,
      &SlotRows::arm_flg, &SlotRows::zw_flg,  &SlotRows::cw_flg, &SlotRows::rad_flg,
      &SlotRows::eum_flg, &SlotRows::alartFlg};
  for (int i = 0; i < 10; ++i) rows.*flagColumns[i] = flags[i];
  rows.enm_rot = o.EnemyRotation;
  rows.tag1 = o.Tags[0];
  rows.tag2 = o.Tags[1];
  rows.tag3 = o.Tags[2];
  rows.tag4 = o.Tags[3];
  rows.tag5 = o.Tags[4];
  rows.com_char = o.CommImageName;
  rows.zoomTag = o.ZoomTag;
  rows.enmNum = o.EnemyCount;
  rows.zx = o.ZoomRect.x;
  rows.zy = o.ZoomRect.y;
  rows.zw = o.ZoomRect.w;
  rows.zh = o.ZoomRect.h;
}

void FillEffects(SlotRows& rows) {
  rows.dash = Flag(RunActive);
  rows.past = Flag(PastActive);
  rows.blue = Flag(BlueActive);
}

// ---- The rows ----

bool WriteHeaderRow(GameDatabase& database, int slotId, const SlotRows& rows) {
  RowUpdate<SlotRows> update(database, kSaveTable);
  Trace("%s", HeaderTraceOf(update.Sql(), rows, slotId).c_str());
  if (!update.Ready()) {
    Trace("セーブ失敗したみたいだ    %d\n\n", database.LastError());
    return false;
  }
  if (update.Write(rows, {slotId})) return true;
  Trace("セーブ失敗したみたいだ    %d\n\n", update.LastResult());
  return false;
}

bool WriteDetailRow(GameDatabase& database, int slotId, const SlotRows& rows) {
  const MessageWindowState& m = MessageState;
  for (const char* line : m.messageLines) Trace("%s\n", line);
  if (m.rubyShown) {
    for (const char* rubyLine : m.rubyLines) Trace("%s\n", rubyLine);
  } else {
    Trace("notRuby\n");
  }
  RowUpdate<SlotRows> update(database, kDetailTable);
  Trace("detail の保存は");
  return ReportStep(update.Ready() && update.Write(rows, {slotId}));
}

bool WriteOverlayRow(GameDatabase& database, int slotId, const SlotRows& rows) {
  RowUpdate<SlotRows> update(database, kOverlayTable);
  if (update.Ready()) {
    const std::int32_t flags[10] = {rows.sp_flg,  rows.sb_flg,  rows.hf_flg, rows.ecm_flg,
                                    rows.arm_flg, rows.zw_flg,  rows.cw_flg, rows.rad_flg,
                                    rows.eum_flg, rows.alartFlg};
    for (int i = 0; i < 10; ++i) Trace("usTest %d : %d\n", 1 + i, flags[i]);
  }
  Trace("usaArmer の保存は");
  return ReportStep(update.Ready() && update.Write(rows, {slotId}));
}

// What t_gnode row k stores: registry entry k, or, when a background change has emptied the
// registry while a slot still shows id k + 1, that slot's image, so a load can show it again.
struct RegistryEntryRow {
  std::int32_t imageId;
  const char* fileName;
};

RegistryEntryRow RegistryRowOf(int k) {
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
  const bool settled =
      slot.mode == kSlotStatic || slot.mode == kSlotFadeIn || slot.mode == kSlotQuickFadeIn;
  return slot.blurred && settled ? kSlotBlurFadeIn : slot.mode;
}

// All twenty registry and display rows, free entries and empty slots included.
bool WriteStageRows(GameDatabase& database, int slotId) {
  RowUpdate<RegistryRow> registry(database, kRegistryTable);
  RowUpdate<DisplayRow> display(database, kDisplayTable);
  if (!registry.Ready() || !display.Ready()) {
    Trace("Graphicの保存に失敗したみたいだ\n\n");
    return false;
  }
  for (int k = 0; k < kStageSize; ++k) {
    const int rowId = SlotRowId(slotId, k);
    const RegistryEntryRow entry = RegistryRowOf(k);
    RegistryRow registryRow;
    registryRow.graphName = entry.imageId != 0 ? entry.fileName : "";
    registryRow.nodeId = entry.imageId;
    if (!registry.Write(registryRow, {rowId, slotId})) {
      Trace("Graphicの保存に失敗したみたいだ\n\n");
      return false;
    }

    const DisplaySlot& slot = DisplaySlots[k];
    const DisplayRow displayRow{slot.slotNumber, slot.imageId, slot.bright, slot.x,
                                slot.y,          orgx[k],      orgy[k],     StoredModeOf(slot)};
    if (!display.Write(displayRow, {rowId, slotId})) {
      Trace("Visibleの保存に失敗したみたいだ\n\n");
      return false;
    }
  }
  return true;
}

bool WriteEffectRow(GameDatabase& database, int slotId, const SlotRows& rows) {
  RowUpdate<SlotRows> update(database, kEffectTable);
  const bool ok = update.Ready() && update.Write(rows, {slotId});
  Trace(ok ? "エフェクトのフラグ関連を保存......なんだかうまくいったみたいだね\n"
           : "急ぎで作るからこんなことになるんだ\n");
  return ok;
}

// Raises the script's read-through line when the story has gone past it. A script without a
// t_scenario row has no read-through line to keep; that is no failure of the save.
bool WriteReadThroughLine(GameDatabase& database) {
  const ScriptBuffer& script = TheScriptBuffer;
  if (script.lineIndex <= ReadThroughLine) return true;
  const std::string scriptName = SaveTextUtf8(script.nowScript);
  PreparedStatement update(database, kReadThroughUpdate);
  update.BindInt(1, script.lineIndex);
  update.BindText(2, scriptName.c_str());
  const bool ok = update.Ready() && update.Step() == kDatabaseDone;
  if (ok) {
    Trace("%sに%dを保存......なんだかうまくいったみたいだね……別の所を調べようか\n",
          script.nowScript, script.lineIndex);
  } else {
    Trace("そもそもの原因はここだったんだね\n");
  }
  return ok;
}

bool WriteSlotRows(GameDatabase& database, int slotId, const SlotRows& rows) {
  if (database.Run("BEGIN") != kDatabaseOk) {
    Trace("セーブ失敗したみたいだ    %d\n\n", database.LastError());
    return false;
  }
  const bool written =
      WriteHeaderRow(database, slotId, rows) && WriteDetailRow(database, slotId, rows) &&
      WriteOverlayRow(database, slotId, rows) && WriteStageRows(database, slotId) &&
      WriteEffectRow(database, slotId, rows) && WriteReadThroughLine(database);
  if (written && database.Run("COMMIT") == kDatabaseOk) {
    Trace("成功したよ\n\n");
    return true;
  }
  Trace("失敗したみたいだ\n\n");
  database.Run("ROLLBACK");
  return false;
}

// The slot's thumbnail from the picture of the screen, once its rows are stored. When it cannot
// be written the slot shows no picture rather than an older save's: the old file goes and the
// row names none.
void PlaceThumbnail(GameDatabase& database, int slotId, SlotRows& rows) {
  if (TakeSaveScreenPicture(rows.Screen.c_str())) return;
  Trace("サムネイル%sを作れなかったから、このスロットは絵なしだよ\n", rows.Screen.c_str());
  RemoveFile(rows.Screen.c_str());
  rows.Screen.clear();
  RowUpdate<SlotRows> header(database, kSaveTable);
  if (!header.Write(rows, {slotId})) Trace("サムネイルの名前を消せなかったよ\n");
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
  GameDatabase database(kDescriptionFile);
  if (!database.IsOpen()) {
    Trace("まずここで躓いてるね\n");
    return false;
  }
  const int line = StoredLineOf(TheScriptBuffer.lineIndex);
  Trace("%d ", line);
  SlotRows rows;
  FillHeader(rows, line, ThumbnailPathOf(slotId));
  FillDetail(rows);
  FillOverlay(rows);
  FillEffects(rows);
  if (!WriteSlotRows(database, slotId, rows)) return false;
  // The picture follows the rows: a save that failed never replaced the slot's thumbnail.
  PlaceThumbnail(database, slotId, rows);
  database.Close();
  ShowSavedSlot(slotId, rows.line, rows.Screen);
  return true;
}
