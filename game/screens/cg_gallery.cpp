// The CG gallery: twelve picture cells, four across and three down, over a background. This
// game unlocks no pictures, so every cell shows the locked placeholder and the screen takes no
// clicks; Escape or closing the window leaves it.
#include "game/screens/modal_screen.h"
#include "game/screens/screens.h"

namespace {

constexpr int kCellsAcross = 4;
constexpr int kCellLefts[kCellsAcross] = {98, 526, 954, 1382};
constexpr int kCellTops[kCgCellCount / kCellsAcross] = {134, 381, 628};
constexpr int kCellWidth = 390;
constexpr int kCellHeight = 219;

// Loaded at the first opening and kept for the later ones; every cell shares the placeholder.
KitHandle GalleryBackground = -1;
KitHandle CgCells[kCgCellCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
bool galleryImagesLoaded = false;

void LoadGalleryImages() {
  if (galleryImagesLoaded) return;
  galleryImagesLoaded = true;
  GalleryBackground = OpenImage("./05/CGBack.jpg");
  const KitHandle locked = OpenImage("./05/CG_Gray.png");
  for (KitHandle& cell : CgCells) cell = locked;
}

// One pass; false once the window was closed or Escape was held in the previous pass.
bool GalleryPass(unsigned char (&keys)[256], modal::SystemCursorAbove& cursor) {
  int x = 0, y = 0;
  if (!modal::BeginExtrasPass(keys, cursor, GalleryBackground, x, y)) return false;
  modal::ReleaseLockWhenUp(keys);
  DrawCgGrid(CgCells);
  modal::EndExtrasPass(x, y, cursor);
  return true;
}

}  // namespace

void DrawCgGrid(const KitHandle (&cells)[kCgCellCount]) {
  for (int k = 0; k < kCgCellCount; ++k) {
    const int left = kCellLefts[k % kCellsAcross];
    const int top = kCellTops[k / kCellsAcross];
    BlitImageStretched(DesignX(left), DesignY(top), DesignX(left + kCellWidth),
                       DesignY(top + kCellHeight), cells[k], 1);
  }
}

int RunCgGallery() {
  const int returnTo = ReturnScreen;
  LoadGalleryImages();
  unsigned char keys[256] = {};
  modal::SystemCursorAbove cursor;
  while (GalleryPass(keys, cursor)) {
  }
  return returnTo;
}
