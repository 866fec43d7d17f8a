// The page of ten save slots the save and load screens show, and the query that fills it from
// t_save. The records are this file's: the screens read them, and a save refreshes its slot's
// through ShowSavedSlot. (The resume record, a record of the same kind, is resume_record's.)
//
// A query empties the page first: records, filled marks and thumbnails. Texts come from the
// database as UTF-8; each is converted whole and then cut on a character boundary to its field.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/core/core.h"
#include "game/saves/save_data.h"

namespace {

SaveSlotRecord pageSlots[kSlotsPerPage];
KitHandle noDataImage = -1;

std::uint8_t slotHasData[kSlotsPerPage] = {};
KitHandle slotThumbnails[kSlotsPerPage] = {};

constexpr std::size_t kSpeakerShown = 20;      // bytes of the speaker a page shows
constexpr std::size_t kMessageHeadShown = 28;  // bytes of the message's beginning
constexpr std::size_t kWorkTextSize = 300;     // the message and thumbnail path as read

enum PageColumn { kId, kName, kMessage, kMonth, kDay, kLine, kScriptName, kScreen, kColumns };

int NumberOf(const char* text) { return NumberInText(text); }

const unsigned char* Utf8Of(const char* text) {
  return reinterpret_cast<const unsigned char*>(text);
}

void SetIdText(SaveSlotRecord& record, int id) {
  std::snprintf(record.idText, sizeof record.idText, "%03d", id);
}

// The slot's picture (none for an empty path) in place of the one it showed.
void ReplaceThumbnail(int s, const std::string& path) {
  if (slotThumbnails[s] > 0) ReleaseHandle(slotThumbnails[s]);
  slotThumbnails[s] = path.empty() ? 0 : OpenImage(path.c_str());
}

}  // namespace

const SaveSlotRecord (&PageSlots)[kSlotsPerPage] = pageSlots;
const KitHandle& NoDataImage = noDataImage;
const std::uint8_t (&SlotHasData)[kSlotsPerPage] = slotHasData;
const KitHandle (&SlotThumbnails)[kSlotsPerPage] = slotThumbnails;

void ReleaseSlotThumbnails() {
  for (KitHandle& thumbnail : slotThumbnails) {
    if (thumbnail > 0) ReleaseHandle(thumbnail);
    thumbnail = 0;
  }
}

void LoadNoDataImage() {
  int width = 0;
  int height = 0;
  if (noDataImage > 0 && QueryImageSize(noDataImage, &width, &height) == 0) return;
  noDataImage = OpenImage("./back/NoData.jpg");
}

void ClearPageSlots() {
  for (int s = 0; s < kSlotsPerPage; ++s) {
    pageSlots[s] = SaveSlotRecord{};
    slotHasData[s] = 0;
  }
  ReleaseSlotThumbnails();
}

int OnSaveListRow(void* context, int columnCount, char** values, char** /*columnNames*/) {
  if (columnCount < kColumns || !values) return 0;
  const int id = NumberOf(values[kId]);
  if (!IsSaveSlotId(id)) {
    Trace("ID %d のセーブは範囲外だから飛ばすね\n", id);
    return 0;
  }
  auto* page = static_cast<SaveSlotRecord*>(context);
  const int s = SlotIndexOfId(id);
  SaveSlotRecord& r = page[s];

  char speaker[kSpeakerShown + 1];
  Utf8ToField(Utf8Of(values[kName]), speaker);
  CopyTextField(r.speaker, speaker);
  char messageHead[kMessageHeadShown + 1];
  Utf8ToField(Utf8Of(values[kMessage]), messageHead);
  CopyTextField(r.messageHead, messageHead);
  r.month = NumberOf(values[kMonth]);
  r.day = NumberOf(values[kDay]);
  r.line = NumberOf(values[kLine]);
  Utf8ToField(Utf8Of(values[kScriptName]), r.scriptPath);
  char thumbnail[kWorkTextSize];
  Utf8ToField(Utf8Of(values[kScreen]), thumbnail);
  r.thumbnailPath = thumbnail;
  Trace("%dの行数は%dだよ\n %s %s\n%s %d %d\n", s, r.line, r.speaker, r.messageHead, r.scriptPath,
        r.month, r.day);
  SetIdText(r, id);
  Trace("セットしたIDは%sかな\n", r.idText);

  slotHasData[s] = r.line != 0 ? 1 : 0;
  if (r.line != 0 && !r.thumbnailPath.empty()) ReplaceThumbnail(s, r.thumbnailPath);
  return 0;
}

void ShowSavedSlot(int slotId, std::int32_t line, const std::string& thumbnailPath) {
  const int s = SlotIndexOfId(slotId);
  SaveSlotRecord& record = pageSlots[s];
  record.line = line;
  CopyTextField(record.scriptPath, TheScriptBuffer.nowScript);
  CopyTextField(record.speaker, MessageState.shownSpeaker);
  CopyTextField(record.messageHead, 30, MessageState.messageLines[0]);  // its first 29 bytes
  record.thumbnailPath = thumbnailPath;
  record.month = 0;
  record.day = 0;
  ReplaceThumbnail(s, thumbnailPath);
  slotHasData[s] = 1;
}

void QuerySavePage(int pageIndex) {
  if (pageIndex < 0 || pageIndex >= kSavePageCount) {
    Trace("ページ%dはないよ\n", pageIndex + 1);
    return;
  }
  ClearPageSlots();
  const int first = pageIndex * kSlotsPerPage + 1;
  for (int s = 0; s < kSlotsPerPage; ++s) SetIdText(pageSlots[s], first + s);

  GameDatabase database(kDescriptionFile);
  if (!database.IsOpen()) {
    Trace("ごめんねセーブファイルの取得に失敗したみたいだL\n");
    return;
  }
  Trace("セーブファイルへのアクセスはは成功だね\n");
  char sql[200];
  std::snprintf(sql, sizeof sql,
                "SELECT  id, name, message, month, day, line, scriptName, Screen  FROM t_save "
                "where id between %d and %d ORDER BY id ASC",
                first, first + kSlotsPerPage - 1);
  if (database.Run(sql, OnSaveListRow, pageSlots) != kDatabaseOk) {
    Trace("失敗……？そんなはずは……\n");
  }
}
