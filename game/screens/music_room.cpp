// The music room: the game's tracks listed from "./bgm/BgmList_1.txt" in two columns of ten
// rows, with Play, Stop and Loop buttons. The first column's rows can be chosen; Play plays the
// chosen track (the menu music until a row is chosen), once or looped, and Loop switches a
// playing track between the two without starting it again.
#include <cstring>
#include <initializer_list>

#include "game/core/core.h"
#include "game/screens/modal_screen.h"
#include "game/screens/screens.h"
#include "game/story/story.h"

namespace {

// The room's record: its list, the track it plays and the images it shows, kept between visits.
struct MusicRoomRecord {
  char MusicTitles[kMusicTitleCapacity][kMusicTitleSize] = {};
  std::int32_t MusicTitleCount = 0;
  char TrackPath[64] = "";
  KitHandle MusicTrack = -1;
  std::uint8_t MusicPlaying = 0;
  std::uint8_t MusicLoop = 0;
  std::int32_t CurrentTrack = kNoMusicTrack;
  std::int32_t MusicHoverId = kMusicNoHover;
  std::uint8_t MusicHoverPending = 0;
  KitHandle MusicButtonImages[4 + kMusicRows] = {};
};
MusicRoomRecord Room;

}  // namespace

const char (&MusicTitles)[kMusicTitleCapacity][kMusicTitleSize] = Room.MusicTitles;
const std::int32_t& MusicTitleCount = Room.MusicTitleCount;
const char (&TrackPath)[64] = Room.TrackPath;
const KitHandle& MusicTrack = Room.MusicTrack;
const std::uint8_t& MusicPlaying = Room.MusicPlaying;
const std::uint8_t& MusicLoop = Room.MusicLoop;
const std::int32_t& CurrentTrack = Room.CurrentTrack;
const std::int32_t& MusicHoverId = Room.MusicHoverId;
const std::uint8_t& MusicHoverPending = Room.MusicHoverPending;
const KitHandle (&MusicButtonImages)[4 + kMusicRows] = Room.MusicButtonImages;

namespace {

constexpr char kTrackList[] = "./bgm/BgmList_1.txt";
constexpr char kMenuTrack[] = "./bgm/Menu.mp3";
constexpr int kChoosableRows = 10;

enum MusicImage { kImageOff, kImageOn, kImageOver };
enum MusicKind { kPlayKind, kStopKind, kLoopKind, kRowKind, kExitKind, kMusicKindCount };
// Elements as the hover ids number them: the buttons, then the rows from 6 on.
enum MusicElement { kPlay = 0, kStop = 1, kLoop = 2, kExit = 3, kFirstRowId = 6 };

constexpr const char* kImagePaths[kMusicKindCount][3] = {
    {"./05/MusicPlay_off.png", "./05/MusicPlay_on.png", "./05/MusicPlay_over.png"},
    {"./05/MusicStop_off.png", "./05/MusicStop_on.png", "./05/MusicStop_over.png"},
    {"./05/MusicReplay_off.png", "./05/MusicReplay_on.png", "./05/MusicReplay_over.png"},
    {"./05/MusicBar_off.png", "./05/MusicBar_on.png", "./05/MusicBar_over.png"},
    {"./05/GiftExit_off.png", "./05/GiftExit_on.png", "./05/GiftExit_over.png"},
};

constexpr DesignRect kPlayRect{830, 473, 918, 567};
constexpr DesignRect kStopRect{918, 473, 1000, 567};
constexpr DesignRect kLoopRect{1000, 473, 1098, 567};
constexpr DesignRect kExitRect{852, 1043, 1067, 1080};
constexpr int kColumnLefts[2] = {96, 1249};
constexpr int kRowWidth = 575;
constexpr int kRowsTop = 188;
constexpr int kRowPitch = 72;
constexpr int kRowHeight = 60;
constexpr int kLastRowHitBottom = 908;  // the last row of a column is hit down to here
constexpr int kTitleInsetX = 30;
constexpr int kTitleInsetY = 10;

KitHandle MusicImages[kMusicKindCount][3];
KitHandle MusicBackground = -1;
// The file MusicTrack was opened from; Play reloads when another row has been chosen since.
char LoadedTrackPath[sizeof Room.TrackPath] = "";

KitHandle& Shown(int element) {
  return Room.MusicButtonImages[element >= kFirstRowId ? 4 + element - kFirstRowId : element];
}
void Show(int element, int image) { Shown(element) = MusicRoomImage(element, image); }

DesignRect RowRect(int row) {
  const int top = kRowsTop + kRowPitch * (row % kChoosableRows);
  const int left = kColumnLefts[row / kChoosableRows];
  return {left, top, left + kRowWidth, top + kRowHeight};
}

// The row under the pointer, or -1 (the gaps between bars hit nothing).
int RowAt(int x, int y) {
  for (int row = 0; row < kMusicRows; ++row) {
    DesignRect hit = RowRect(row);
    if (row % kChoosableRows == kChoosableRows - 1) hit.bottom = kLastRowHitBottom;
    if (PointInDesignRect(x, y, hit)) return row;
  }
  return -1;
}

void Hover(int element) {
  Show(element, kImageOver);
  Room.MusicHoverId = element;
  Room.MusicHoverPending = 1;
}

bool IsChosenRow(int row) { return row >= 0 && row < kChoosableRows && row == Room.CurrentTrack; }

// The track of TrackPath, opened unless it is the one already loaded. The one it replaces is
// never played again, so it is released.
void LoadChosenTrack() {
  if (Room.MusicTrack > 0 && std::strcmp(LoadedTrackPath, Room.TrackPath) == 0) return;
  HaltSound(Room.MusicTrack);
  ReleaseHandle(Room.MusicTrack);
  Room.MusicTrack =
      OpenSound(Room.TrackPath, 3, -1);  // at the kit's own loudness: the room sets none
  CopyTextField(LoadedTrackPath, Room.TrackPath);
}

// A track played once has ended by itself: Play may start it again.
void NoticeTrackEnd() {
  if (Room.MusicPlaying && IsSoundPlaying(Room.MusicTrack) != 1) Room.MusicPlaying = 0;
}

bool PlayWouldStartSomething() {
  return !Room.MusicPlaying || std::strcmp(LoadedTrackPath, Room.TrackPath) != 0;
}

void PressPlay() {
  LoadChosenTrack();
  Show(kPlay, kImageOn);
  Show(kStop, kImageOff);
  LockInput();
  Trace("%s\n", Room.TrackPath);
  Room.MusicPlaying = 1;
  if (Room.MusicLoop) {
    StartSound(Room.MusicTrack, kPlayLoop, 1);
    Trace("僕もこの曲は気に入っているんだ\n");
  } else {
    StartSound(Room.MusicTrack, kPlayOnce, 1);
  }
}

void PressLoop() {
  Room.MusicLoop = !Room.MusicLoop;
  LockInput();
  Show(kLoop, kImageOn);
  if (FullScreenFlag) {
    Trace(Room.MusicLoop ? "ループさせるんだね？任せてよ\n"
                         : "ループやめてしまうんだね。わかったよ\n");
  }
  if (Room.MusicPlaying) {
    // Halting keeps the position, so the track goes on from there in the new mode.
    HaltSound(Room.MusicTrack);
    StartSound(Room.MusicTrack, Room.MusicLoop ? kPlayLoop : kPlayOnce, 0);
  }
}

void PressStop() {
  Show(kStop, kImageOn);
  Show(kPlay, kImageOff);
  LockInput();
  Room.MusicPlaying = 0;
  Trace("この曲好きなんだけどな...\n");
  HaltSound(Room.MusicTrack);
  LoadChosenTrack();
}

void ChooseRow(int row) {
  if (row < Room.MusicTitleCount) {
    char title[kMusicTitleSize];
    CopyTextField(title, Room.MusicTitles[row]);
    // The list's line end is not part of the name.
    const std::size_t length = std::strlen(title);
    if (length > 0 && title[length - 1] == '\n') title[length - 1] = '\0';
    CopyTextField(Room.TrackPath, "./bgm/");
    AppendTextField(Room.TrackPath, title);
    AppendTextField(Room.TrackPath, ".mp3");
    Show(kFirstRowId + row, kImageOn);
    Trace("%s\n", Room.TrackPath);
    if (Room.CurrentTrack >= 0 && Room.CurrentTrack < kChoosableRows)
      Show(kFirstRowId + Room.CurrentTrack, kImageOff);
    Room.CurrentTrack = row;
  }
  if (row == 0 || row == kChoosableRows - 1) LockInput();
}

void HandleRow(int row, bool pressed) {
  if (IsChosenRow(row)) return;
  if (!pressed) {
    Hover(kFirstRowId + row);
  } else if (row < kChoosableRows) {
    ChooseRow(row);
  }
}

// One run of a text-mode line read: at most kMusicTitleRead bytes through the first line end,
// with a CR before a line feed dropped. A long line goes on in the next entry, never split
// inside a double-byte character.
class TrackListReader {
 public:
  explicit TrackListReader(KitFile* file) : file_(file) {}

  bool ReadEntry(char (&entry)[kMusicTitleSize]) {
    int length = 0;
    while (length < kMusicTitleRead) {
      const int c = Next();
      if (c < 0) break;
      entry[length++] = static_cast<char>(c);
      if (c == '\n') break;
    }
    entry[length] = '\0';
    if (length == kMusicTitleRead && entry[length - 1] != '\n' &&
        CharacterBoundary(entry, length) < static_cast<std::size_t>(length)) {
      pending_ = static_cast<unsigned char>(entry[--length]);
      entry[length] = '\0';
    }
    return length > 0;
  }

 private:
  int Next() {
    if (pending_ >= 0) {
      const int c = pending_;
      pending_ = -1;
      return c;
    }
    const int c = ReadKitFileByte(file_);
    if (c != '\r') return c;
    const int after = ReadKitFileByte(file_);
    if (after == '\n') return '\n';
    pending_ = after;
    return c;
  }

  KitFile* file_;
  int pending_ = -1;
};

void ReleaseTrack() {
  HaltSound(Room.MusicTrack);
  ReleaseHandle(Room.MusicTrack);
  Room.MusicTrack = -1;
  LoadedTrackPath[0] = '\0';
  Room.MusicPlaying = 0;
}

// One pass; false once the window was closed or Escape was held in the previous pass. A press
// on the exit sets left and the pass ends as every pass does.
bool MusicRoomPass(unsigned char (&keys)[256], modal::SystemCursorAbove& cursor, bool& left) {
  int x = 0, y = 0;
  if (!modal::BeginExtrasPass(keys, cursor, MusicBackground, x, y)) return false;
  if (!InputLock) {
    left = HandleMusicRoomMouse(x, y);
  } else {
    modal::ReleaseLockWhenUp(keys);
  }
  DrawMusicRoom();
  modal::EndExtrasPass(x, y, cursor);
  if (Room.MusicHoverPending) RestoreMusicRoomHover();
  return true;
}

}  // namespace

void OpenMusicRoom() {
  MusicBackground = OpenImage("./05/MusicBack.jpg");
  Room.MusicHoverId = kMusicNoHover;
  Room.MusicPlaying = 0;
  Room.MusicLoop = 0;
  // The room opens on the menu music; the row chosen on an earlier visit stays chosen (and so
  // ignores the pointer) until another row is chosen.
  CopyTextField(Room.TrackPath, kMenuTrack);
  LoadChosenTrack();
  LoadMusicRoomImages();
}

void CloseMusicRoom() {
  ReleaseTrack();
  ReleaseMusicRoomImages();
}

bool ReadMusicTitles(const char* path) {
  KitFile* file = OpenKitFile(path);
  if (file == nullptr) return false;
  Room.MusicTitleCount = 0;
  Trace("リストは読み込めたみたいだね\n");
  TrackListReader reader(file);
  while (Room.MusicTitleCount < kMusicTitleCapacity &&
         reader.ReadEntry(Room.MusicTitles[Room.MusicTitleCount])) {
    Trace("%d番目の曲は %sだね", Room.MusicTitleCount, Room.MusicTitles[Room.MusicTitleCount]);
    ++Room.MusicTitleCount;
  }
  CloseKitFile(file);
  return true;
}

KitHandle MusicRoomImage(int element, int image) {
  const int kind = element >= kFirstRowId ? kRowKind : element == kExit ? kExitKind : element;
  return MusicImages[kind][image];
}

void LoadMusicRoomImages() {
  for (int kind = 0; kind < kMusicKindCount; ++kind) {
    for (int image = 0; image < 3; ++image) {
      MusicImages[kind][image] = OpenImage(kImagePaths[kind][image]);
    }
  }
  for (int element : {kPlay, kStop, kLoop, kExit}) Show(element, kImageOff);
  for (int row = 0; row < kMusicRows; ++row) Show(kFirstRowId + row, kImageOff);
}

void ReleaseMusicRoomImages() {
  for (auto& kind : MusicImages) {
    for (KitHandle& image : kind) {
      ReleaseHandle(image);
      image = -1;
    }
  }
  ReleaseHandle(MusicBackground);
  MusicBackground = -1;
  for (KitHandle& shown : Room.MusicButtonImages) shown = -1;
}

void DrawMusicRoom() {
  BlitDesignRect(kPlayRect, Shown(kPlay));
  BlitDesignRect(kStopRect, Shown(kStop));
  BlitDesignRect(kLoopRect, Shown(kLoop));
  BlitDesignRect(kExitRect, Shown(kExit));
  const double rateX = ScreenWidth / 1280.0;
  const double rateY = ScreenHeight / 720.0;
  for (int row = 0; row < kMusicRows; ++row) {
    const DesignRect r = RowRect(row);
    BlitDesignRect(r, Shown(kFirstRowId + row));
    if (row < Room.MusicTitleCount) {
      DrawTextScaled(DesignX(r.left + kTitleInsetX), DesignY(r.top + kTitleInsetY), rateX, rateY,
                     Room.MusicTitles[row], TextWhite, MessageFont, TextBlack);
    }
  }
}

bool HandleMusicRoomMouse(int x, int y) {
  NoticeTrackEnd();
  const bool pressed = modal::LeftButtonDown();
  if (PointInDesignRect(x, y, kPlayRect)) {
    if (!PlayWouldStartSomething()) return false;
    pressed ? PressPlay() : Hover(kPlay);
  } else if (PointInDesignRect(x, y, kLoopRect)) {
    if (pressed) {
      PressLoop();
    } else if (!Room.MusicLoop) {
      Hover(kLoop);
    }
  } else if (PointInDesignRect(x, y, kStopRect)) {
    if (!pressed) {
      Hover(kStop);
    } else if (Room.MusicPlaying) {
      PressStop();
    }
  } else if (PointInDesignRect(x, y, kExitRect)) {
    if (!pressed) {
      Hover(kExit);
      return false;
    }
    Show(kExit, kImageOn);
    LockInput();
    return true;
  } else if (const int row = RowAt(x, y); row >= 0) {
    HandleRow(row, pressed);
  } else if (pressed) {
    LockInput();
  }
  return false;
}

void RestoreMusicRoomHover() {
  if (Room.MusicHoverId >= kPlay && Room.MusicHoverId <= kLoop) {
    Show(Room.MusicHoverId, kImageOff);
  } else if (Room.MusicHoverId == kExit) {
    Show(kExit, kImageOff);
    Room.MusicHoverId = kMusicNoHover;
  } else if (Room.MusicHoverId >= kFirstRowId && Room.MusicHoverId < kFirstRowId + kMusicRows) {
    if (!IsChosenRow(Room.MusicHoverId - kFirstRowId)) Show(Room.MusicHoverId, kImageOff);
    Room.MusicHoverId = kMusicNoHover;
  }
  Room.MusicHoverPending = 0;
}

int RunMusicRoom() {
  const int returnTo = ReturnScreen;
  OpenMusicRoom();
  if (!ReadMusicTitles(kTrackList)) {
    Trace("リスト%sを読み込めなかったよ\n", kTrackList);
    CloseMusicRoom();
    return returnTo;
  }
  unsigned char keys[256] = {};
  modal::SystemCursorAbove cursor;
  bool left = false;
  while (!left && MusicRoomPass(keys, cursor, left)) {
  }
  CloseMusicRoom();
  return returnTo;
}
