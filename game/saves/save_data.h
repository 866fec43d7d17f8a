// Save slots in "Description", the page of slot records the save and load screens show, the
// thumbnails and the resume record.
//
// There are 100 slots, ids 1..100, shown ten to a page: page p (1..10) holds ids 10(p-1)+1 to
// 10p, and slot index s (0..9) of a page is id 10(p-1)+s+1. Id 0 names the resume record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/core/core.h"
#include "game/story/story.h"
#include "platform/kit.h"

inline constexpr int kSaveSlotCount = 100;
inline constexpr int kSlotsPerPage = 10;
inline constexpr int kSavePageCount = 10;
inline constexpr int kResumeSlotId = 0;
inline constexpr int kSlotRowsPerSlot = 20;  // t_gnode and t_gvnode rows of one slot

// One save slot as the screens show it (and the resume record).
struct SaveSlotRecord {
  std::int32_t line = 0;                    // t_save line; 0 means the slot is empty
  char scriptPath[kScriptLineSize] = {};    // CP932
  char speaker[kSpeakerSize] = {};          // "mess" when no name was shown
  char messageHead[kMessageLineSize] = {};  // the beginning of the message's first line
  unsigned char reserved[566] = {};         // carried by the resume file, read by nobody
  std::string thumbnailPath;                // "./save/save<id>.png" as saved
  std::int32_t month = 0;
  std::int32_t day = 0;
  char idText[12] = {};  // "001" .. "100"
};

// Read-only views; only saves/ writes them, through the verbs below.
// The ten slots of the page shown (the page query, a save and ClearPageSlots fill them).
extern const SaveSlotRecord (&PageSlots)[kSlotsPerPage];
// The resume record, which the screens never show (the '@' key's save and a resume fill it).
extern const SaveSlotRecord& ResumeRecord;
extern const KitHandle& NoDataImage;                      // drawn in place of a missing thumbnail
extern const std::uint8_t (&SlotHasData)[kSlotsPerPage];  // 1 when slot s holds a save
extern const KitHandle (&SlotThumbnails)[kSlotsPerPage];  // 0 (or -1): slot s has no picture

// ---- Numbering ----
inline bool IsSaveSlotId(int id) { return id >= 1 && id <= kSaveSlotCount; }
// The slot index 0..9 of an id within its page.
inline int SlotIndexOfId(int id) { return id % kSlotsPerPage == 0 ? 9 : id % kSlotsPerPage - 1; }
// The t_gnode and t_gvnode row id of row k (0..19) of a slot.
inline int SlotRowId(int slotId, int k) { return kSlotRowsPerSlot * slotId - 19 + k; }
// "./save/save<id>.png".
std::string ThumbnailPathOf(int slotId);

// ---- The stored script position ----
// t_save's line is the last line run before the save (lineIndex - 1), and 0 marks an empty slot.
// A save made after the script's first line (index 0) would read as empty, so that one position
// is stored as kFirstLineStored; every other value keeps its plain meaning.
inline constexpr std::int32_t kFirstLineStored = -1;
inline std::int32_t StoredLineOf(std::int32_t lineIndex) {
  const std::int32_t last = lineIndex - 1;
  if (last == 0) return kFirstLineStored;
  return last == kFirstLineStored ? kFirstLineStored - 1 : last;  // nothing run yet
}
// The lineIndex a load goes on from (not yet bounded by the script's length).
inline std::int64_t ResumeLineOf(std::int32_t storedLine) {
  if (storedLine == kFirstLineStored) return 1;
  return static_cast<std::int64_t>(storedLine) + 1;
}

// ---- Page query ----
// Fills PageSlots 0..9, SlotHasData and SlotThumbnails from the t_save rows of page
// pageIndex + 1 (0..9). The page is emptied first, so a failed query shows an empty page.
void QuerySavePage(int pageIndex);
// The row callback of the page query: values are id, name, message, month, day, line,
// scriptName and Screen as UTF-8 texts. Always 0.
int OnSaveListRow(void* context, int columnCount, char** values, char** columnNames);
// Empties records 0..9 and their companions (the thumbnails are released).
void ClearPageSlots();
// Thumbnails are screen-sized pictures: none is kept once the page is no longer shown.
void ReleaseSlotThumbnails();
// Loads NoDataImage unless it is loaded already (the save and load screens, as they open).
void LoadNoDataImage();
// A save into the slot stood: its record on the page shows the line stored, the script and the
// message shown now and the new thumbnail (none when thumbnailPath is empty), and it is filled.
void ShowSavedSlot(int slotId, std::int32_t line, const std::string& thumbnailPath);

// ---- Saving and loading ----
// Stores the current game into save slot 1..100 in one transaction: true when it was committed.
// A failure leaves the slot's rows, its thumbnail and its page record as they were. Id 0 fills
// the resume record and writes it to "./save/save00.dat" (KeepResumePosition).
bool SaveToSlot(int slotId);
// Puts the game back into the state of save slot 1..100. False when nothing was loaded (the slot
// has no rows or its script cannot be read): the scene is then kept as it was.
bool LoadFromSlot(int slotId);

// ---- Resume record ("./save/save00.dat") ----
// The file's layout: the record's first fields at fixed offsets, integers little-endian, texts
// CP932 and NUL-terminated within their fields, zeros after them.
inline constexpr std::size_t kResumeFileSize = 2688;
inline constexpr std::size_t kResumeLineOffset = 0;
inline constexpr std::size_t kResumeScriptOffset = 4;
inline constexpr std::size_t kResumeSpeakerOffset = 2004;
inline constexpr std::size_t kResumeMessageOffset = 2025;
inline constexpr std::size_t kResumeNeededSize = 2078;  // the fields anyone reads
inline constexpr const char* kResumeFilePath = "./save/save00.dat";

void EncodeResumeRecord(const SaveSlotRecord& record, unsigned char (&bytes)[kResumeFileSize]);
// Reads the record's fields from a file's bytes; false (record untouched) when the bytes are too
// few or the line is negative. Every text comes back terminated.
bool DecodeResumeRecord(const unsigned char* bytes, std::size_t size, SaveSlotRecord& record);
// Writes the resume record to its file (through a temporary name); true when it is in place.
bool WriteResumeFile(const SaveSlotRecord& record);
// The story's position into the resume record, which is then written to its file: true when
// the file is in place.
bool KeepResumePosition();
// Replays the story up to the line kept in the resume record "./save/save00.dat": 1 when the
// record was read and replayed (the story goes on after that line), 0 when it could not be read.
int ResumeFromFile();

// ---- The picture of the screen a save keeps as its thumbnail ----
// The main loop hands over each frame it presents while the save screen shows, and drops the
// picture when that screen closes.
void KeepSaveScreenPicture();
void DropSaveScreenPicture();
// Copies the kept picture to a slot's thumbnail path (through a temporary name); false when
// there is no picture or it cannot be written.
bool TakeSaveScreenPicture(const char* thumbnailPath);

// ---- Access to the save tables, shared by saving, loading and the page query ----
// CP932 text as UTF-8 for a text parameter (whatever converts; a trace line on invalid bytes).
std::string SaveTextUtf8(const char* cp932);
// UTF-8 or UTF-16 column text into a CP932 field: converted whole first, then cut on a character
// boundary. A NULL column gives an empty text. Answers the bytes kept.
std::size_t Utf8ToField(const unsigned char* utf8, char* field, std::size_t fieldSize);
std::size_t Utf16ToField(const void* utf16, char* field, std::size_t fieldSize);
template <std::size_t N>
std::size_t Utf8ToField(const unsigned char* utf8, char (&field)[N]) {
  return Utf8ToField(utf8, field, N);
}
template <std::size_t N>
std::size_t Utf16ToField(const void* utf16, char (&field)[N]) {
  return Utf16ToField(utf16, field, N);
}
// Makes sure "./save" exists (saves write their files there).
void EnsureSaveFolder();
// At start, once this is the only instance: removes what killed or failed writes of an earlier
// run left in "./save" and "./saved_screen".
void RemoveLeftoverWrites();
