// Saving the game into a slot: the slot's rows of every save table in one transaction, then its
// thumbnail and its record on the page shown.
//
// The transaction holds t_save, t_save_detail, t_usa, the twenty t_gnode and t_gvnode rows,
// t_effect and the script's read-through line in t_scenario. The first statement that fails, or
// a slot row that is missing, rolls all of it back, so a failed save leaves the slot exactly as
// it was. Texts are bound as parameters, each from a UTF-8 buffer of its own that stays unchanged
// until its statement has been stepped.
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/core.h"
#include "game/saves/save_data.h"
#include "game/saves/save_rows.h"
#include "game/scene/scene.h"
#include "game/story/story.h"

namespace {

constexpr const char* kReadThroughUpdate =
    "UPDATE t_scenario SET currentLine = ? where scriptName = ?;";

// The header row's update as it would read with its values written in: the trace shows it so.
std::string HeaderTraceOf(const std::string& sql, const std::vector<std::string>& values) {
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

// The game as the slot keeps it: the records of the modules as they stand, but that a message
// without ruby stores "null" for its ruby lines and an overlay that is off stores none of its
// flags as set.
SavedGame CaptureGame(int line, const std::string& thumbnail) {
  SavedGame g{};
  g.line = line;
  CopyTextField(g.scriptPath, TheScriptBuffer.nowScript);
  CopyTextField(g.thumbnailPath, thumbnail.c_str());
  g.month = 0;
  g.day = 0;
  g.message = MessageState;
  if (!g.message.rubyShown) {
    for (char* rubyLine : g.message.rubyLines) CopyTextField(rubyLine, kRubyLineSize, "null");
  }
  CopyTextField(g.slideImage, EffectImage);
  g.slideDirection = SlideDirection;
  g.screenEffect = ScreenEffect;
  CopyTextField(g.bgmName, BgmName);
  g.zoomFactor = ZoomFactor;
  g.viewpoint = Viewpoint;
  g.overlayOn = OverlayActive != 0 ? 1 : 0;
  g.overlay = usaArmer;
  if (!g.overlayOn) {
    BattleOverlay& o = g.overlay;
    for (std::uint8_t* flag :
         {&o.SuppressionOn, &o.StartupComplete, &o.HighFrationOn, &o.EcmOn, &o.ZoomOpen,
          &o.CommOpen, &o.RadarStarted, &o.EnemyFlag, &o.AlertOn}) {
      *flag = 0;
    }
  }
  g.runActive = RunActive;
  g.pastActive = PastActive;
  g.blueActive = BlueActive;
  return g;
}

// ---- The rows ----

bool WriteHeaderRow(GameDatabase& database, int slotId, SavedGame& game) {
  RowUpdate<SavedGame> update(database, kSaveTable);
  std::vector<std::string> values = TracedValues(kSaveTable, game);
  values.push_back(std::to_string(slotId));
  Trace("%s", HeaderTraceOf(update.Sql(), values).c_str());
  if (!update.Ready()) {
    Trace("セーブ失敗したみたいだ    %d\n\n", database.LastError());
    return false;
  }
  if (update.Write(game, {slotId})) return true;
  Trace("セーブ失敗したみたいだ    %d\n\n", update.LastResult());
  return false;
}

bool WriteDetailRow(GameDatabase& database, int slotId, SavedGame& game) {
  const MessageWindowState& m = MessageState;
  for (const char* line : m.messageLines) Trace("%s\n", line);
  if (m.rubyShown) {
    for (const char* rubyLine : m.rubyLines) Trace("%s\n", rubyLine);
  } else {
    Trace("notRuby\n");
  }
  RowUpdate<SavedGame> update(database, kDetailTable);
  Trace("detail の保存は");
  return ReportStep(update.Ready() && update.Write(game, {slotId}));
}

bool WriteOverlayRow(GameDatabase& database, int slotId, SavedGame& game) {
  RowUpdate<SavedGame> update(database, kOverlayTable);
  if (update.Ready()) {
    // The row's first ten columns are the overlay's flags.
    const std::vector<std::string> values = TracedValues(kOverlayTable, game);
    for (int i = 0; i < 10; ++i) Trace("usTest %d : %s\n", 1 + i, values[i].c_str());
  }
  Trace("usaArmer の保存は");
  return ReportStep(update.Ready() && update.Write(game, {slotId}));
}

// What t_gnode row k stores: registry entry k, or, when a background change has emptied the
// registry while a slot still shows id k + 1, that slot's image, so a load can show it again.
ImageRegistryEntry RegistryRowOf(int k) {
  ImageRegistryEntry stored{};
  const ImageRegistryEntry& entry = ImageRegistry[k];
  if (entry.imageId != 0) {
    stored.imageId = entry.imageId;
    CopyTextField(stored.fileName, entry.fileName);
    return stored;
  }
  for (const DisplaySlot& slot : DisplaySlots) {
    if (slot.slotNumber != 0 && slot.imageId == k + 1) {
      stored.imageId = slot.imageId;
      CopyTextField(stored.fileName, slot.fileName);
      return stored;
    }
  }
  return stored;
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
  RowUpdate<SavedStageRow> registry(database, kRegistryTable);
  RowUpdate<SavedStageRow> display(database, kDisplayTable);
  if (!registry.Ready() || !display.Ready()) {
    Trace("Graphicの保存に失敗したみたいだ\n\n");
    return false;
  }
  for (int k = 0; k < kStageSize; ++k) {
    const int rowId = SlotRowId(slotId, k);
    SavedStageRow row{};
    row.entry = RegistryRowOf(k);
    row.slot = DisplaySlots[k];
    row.slot.mode = StoredModeOf(DisplaySlots[k]);
    row.orgx = orgx[k];
    row.orgy = orgy[k];
    if (!registry.Write(row, {rowId, slotId})) {
      Trace("Graphicの保存に失敗したみたいだ\n\n");
      return false;
    }
    if (!display.Write(row, {rowId, slotId})) {
      Trace("Visibleの保存に失敗したみたいだ\n\n");
      return false;
    }
  }
  return true;
}

bool WriteEffectRow(GameDatabase& database, int slotId, SavedGame& game) {
  RowUpdate<SavedGame> update(database, kEffectTable);
  const bool ok = update.Ready() && update.Write(game, {slotId});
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

bool WriteSlotRows(GameDatabase& database, int slotId, SavedGame& game) {
  if (database.Run("BEGIN") != kDatabaseOk) {
    Trace("セーブ失敗したみたいだ    %d\n\n", database.LastError());
    return false;
  }
  const bool written =
      WriteHeaderRow(database, slotId, game) && WriteDetailRow(database, slotId, game) &&
      WriteOverlayRow(database, slotId, game) && WriteStageRows(database, slotId) &&
      WriteEffectRow(database, slotId, game) && WriteReadThroughLine(database);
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
void PlaceThumbnail(GameDatabase& database, int slotId, SavedGame& game) {
  if (TakeSaveScreenPicture(game.thumbnailPath)) return;
  Trace("サムネイル%sを作れなかったから、このスロットは絵なしだよ\n", game.thumbnailPath);
  RemoveFile(game.thumbnailPath);
  game.thumbnailPath[0] = '\0';
  RowUpdate<SavedGame> header(database, kSaveTable);
  if (!header.Write(game, {slotId})) Trace("サムネイルの名前を消せなかったよ\n");
}

}  // namespace

bool SaveToSlot(int slotId) {
  if (slotId == kResumeSlotId) return KeepResumePosition();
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
  SavedGame game = CaptureGame(line, ThumbnailPathOf(slotId));
  if (!WriteSlotRows(database, slotId, game)) return false;
  // The picture follows the rows: a save that failed never replaced the slot's thumbnail.
  PlaceThumbnail(database, slotId, game);
  database.Close();
  ShowSavedSlot(slotId, game.line, game.thumbnailPath);
  return true;
}
