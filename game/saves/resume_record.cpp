// The quick resume record: the '@' key in the story stores the position into it and writes it to
// "./save/save00.dat"; the '@' key on the title reads the file back and replays the script up to
// that line, silently and within one call, so the story goes on right after it.
//
// The file is outside input: it must hold at least the fields that are read, every text is
// terminated within its field, the line is kept within the script, and the replay stops after a
// fixed number of lines, so a jump back in the script cannot hold the game for ever.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "game/core/core.h"
#include "game/saves/save_data.h"
#include "game/scene/scene.h"
#include "game/script/script.h"
#include "game/story/story.h"

namespace {

SaveSlotRecord resumeRecord;  // the screens never show it

// More lines than any script holds twice over: enough for every jump a real replay makes.
constexpr std::int32_t kReplayLineLimit = 2 * kScriptMaxLines;

void PutInt32(unsigned char* at, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(bits >> (8 * i));
}

std::int32_t GetInt32(const unsigned char* at) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(at[i]) << (8 * i);
  return static_cast<std::int32_t>(bits);
}

template <std::size_t N>
void PutText(unsigned char* at, const char (&field)[N]) {
  const std::size_t length = strnlen(field, N - 1);
  std::memcpy(at, field, length);
}

// A field of the file into a field of the record: at most size - 1 bytes, cut on a character.
template <std::size_t N>
void GetText(const unsigned char* at, std::size_t size, char (&field)[N]) {
  char work[kScriptLineSize + 1] = {};
  const std::size_t length = strnlen(reinterpret_cast<const char*>(at), size - 1);
  std::memcpy(work, at, length);
  CopyTextField(field, work);
}

std::string FileSystemPath(const char* path) {
  char converted[1024];
  if (ToFileSystemPath(path, converted, sizeof converted) < 0) return {};
  return converted;
}

// The file's bytes (at most the record's size); false when it cannot be opened.
bool ReadResumeFile(unsigned char (&bytes)[kResumeFileSize], std::size_t& size) {
  const std::string path = FileSystemPath(kResumeFilePath);
  std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
  if (!file) return false;
  size = std::fread(bytes, 1, sizeof bytes, file);
  (void)std::fclose(file);  // only read: the bytes are already in hand
  return true;
}

// A choice met before the record's line was answered when the story went on from it. The
// answer taken is the item whose label comes last at or before that line: the branch the line
// lies in. Answers the label's line, or -1 when no item leads there.
std::int32_t ReplayedChoiceTarget(const ScriptBuffer& buffer, std::int32_t lastLine) {
  std::int32_t target = -1;
  for (int row = 1; ChoiceLabel(row) != nullptr; ++row) {
    const std::int32_t at = FindScriptLabel(ChoiceLabel(row), buffer);
    if (at >= 0 && at <= lastLine && at > target) target = at;
  }
  return target;
}

// What the player did after a replayed line before the next one ran: the scene's animations
// ran out, a click ended the message's click wait, a choice was answered.
void FinishReplayedLine(std::int32_t lastLine) {
  SettleScene();
  if (ChoicePending) {
    const std::int32_t target = ReplayedChoiceTarget(TheScriptBuffer, lastLine);
    ClearChoice();
    if (target >= 0) JumpToScriptLine(target);
  }
  if (ClickWait == 1) AdvancePastMessage();
}

// Runs lines from the start of the script up to and including the record's line. A command
// that moves the script steers the replay, as it steers the story. The stage is left as those
// lines build it and nothing they started holds the story; a message or a choice on the
// record's line itself still waits for the player.
void ReplayScript(std::int32_t lastLine) {
  const ScriptBuffer& buffer = TheScriptBuffer;
  std::int32_t run = 0;
  while (buffer.lineIndex <= lastLine) {
    if (run++ == kReplayLineLimit) {
      Trace("再生が%d行を超えたから、ここで止めるね\n", kReplayLineLimit);
      JumpToScriptLine(lastLine + 1);
      break;
    }
    ExecuteScriptLine(buffer.lines[buffer.lineIndex]);
    // The record's line is the last one run: the story stood there.
    if (buffer.lineIndex < lastLine) FinishReplayedLine(lastLine);
    StepToNextScriptLine();
  }
  SettleScene();
  ReleaseEveryWait();
}

void EmptyResumeRecord() {
  SaveSlotRecord& r = resumeRecord;
  r.line = 0;
  r.messageHead[0] = '\0';
  r.speaker[0] = '\0';
  r.thumbnailPath.clear();
  r.scriptPath[0] = '\0';
  r.month = 0;
  r.day = 0;
}

}  // namespace

const SaveSlotRecord& ResumeRecord = resumeRecord;

bool KeepResumePosition() {
  SaveSlotRecord& r = resumeRecord;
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

void EncodeResumeRecord(const SaveSlotRecord& record, unsigned char (&bytes)[kResumeFileSize]) {
  std::memset(bytes, 0, sizeof bytes);
  PutInt32(bytes + kResumeLineOffset, record.line);
  PutText(bytes + kResumeScriptOffset, record.scriptPath);
  PutText(bytes + kResumeSpeakerOffset, record.speaker);
  PutText(bytes + kResumeMessageOffset, record.messageHead);
}

bool DecodeResumeRecord(const unsigned char* bytes, std::size_t size, SaveSlotRecord& record) {
  if (!bytes || size < kResumeNeededSize) return false;
  const std::int32_t line = GetInt32(bytes + kResumeLineOffset);
  if (line < 0) return false;
  record.line = line;
  GetText(bytes + kResumeScriptOffset, kResumeSpeakerOffset - kResumeScriptOffset,
          record.scriptPath);
  GetText(bytes + kResumeSpeakerOffset, kResumeMessageOffset - kResumeSpeakerOffset,
          record.speaker);
  GetText(bytes + kResumeMessageOffset, kResumeNeededSize - kResumeMessageOffset,
          record.messageHead);
  return true;
}

bool WriteResumeFile(const SaveSlotRecord& record) {
  unsigned char bytes[kResumeFileSize];
  EncodeResumeRecord(record, bytes);
  EnsureSaveFolder();
  // Written beside the record, synced and renamed over it: the file is always a whole record.
  if (WriteWholeFile(kResumeFilePath, bytes, sizeof bytes) == 1) return true;
  Trace("再開の記録を書き込めなかったよ\n");
  return false;
}

int ResumeFromFile() {
  unsigned char bytes[kResumeFileSize] = {};
  std::size_t size = 0;
  if (!ReadResumeFile(bytes, size)) {
    Trace("セーブファイルを開けなかったみたいだ...\n");
    return 0;
  }
  SaveSlotRecord read;
  if (!DecodeResumeRecord(bytes, size, read)) {
    Trace("セーブファイルが壊れているみたいだ(%zuバイト)...\n", size);
    return 0;
  }
  Trace("セーブデータを読み込んでみようか\n行数は%d ファイルパスは%s\n", read.line,
        read.scriptPath);
  Trace("キャラ名：%s %s\n", read.speaker, read.messageHead);
  // The script is read before anything changes: a record whose script is gone leaves the
  // title where it is.
  ScriptBuffer loaded;
  if (LoadScript(read.scriptPath, loaded) != 0) {
    Trace("再開するスクリプトが読めないみたいだ...\n");
    return 0;
  }
  const std::int32_t lastLine =
      loaded.lines.Stored() > 0 ? std::min(read.line, loaded.lines.Stored() - 1) : 0;
  resumeRecord.line = read.line;
  CopyTextField(resumeRecord.scriptPath, read.scriptPath);
  CopyTextField(resumeRecord.speaker, read.speaker);
  CopyTextField(resumeRecord.messageHead, read.messageHead);

  StartReplay();
  SetViewpoint(0);
  UseLoadedScript(std::move(loaded));
  ReplayScript(lastLine);
  CompleteMessage();
  Trace("loadingnow...今のファイルパスは%s\n", TheScriptBuffer.nowScript);
  EndReplay();
  EmptyResumeRecord();
  return 1;
}
