// Row blends (row_blend.cpp) of 32-bit ARGB pixels done with SIMD: the software renderer's own
// alpha blends, byte for byte, with the check that tells whether they hold for the renderer in
// use. Never included outside platform/.
#pragma once

#include <SDL.h>

namespace kit {

// The blends of one row below, the image's source row over the target row.
using RowBlend = void (*)(const Uint32* source, Uint32* target, int count, Uint8 alpha);

// One row of the blend the renderer would do for a copy drawn at that alpha: with the image's
// own alpha alone, a transparent pixel leaves the target, an opaque one replaces it, any other
// mixes each channel as the renderer does; at a whole-image alpha, every source alpha is first
// scaled by it.
void BlendLikeRendererRow(const Uint32* source, Uint32* target, int count, Uint8 alpha);

// The image as the renderer's plain copy at whole-image alpha leaves it (its alpha scaled and
// rounded down, its colour as it was), then blended with its own alpha: the bytes a copy
// prepared at that alpha gives when it is drawn.
void BlendFadedRow(const Uint32* source, Uint32* target, int count, Uint8 alpha);

// The image as the renderer's plain copy at whole-image alpha leaves it, then drawn with each
// colour scaled by tint (0xRRGGBB, not all 255): the bytes a copy prepared at that alpha gives
// when it is drawn tinted, as a layer fades in from dark.
void BlendTintedFadedRow(const Uint32* source, Uint32* target, int count, Uint8 alpha, Uint32 tint);

// Whether the blends above give the current renderer's bytes: checked once per renderer by
// drawing test pictures both ways, at every whole-image alpha, and comparing every byte. A
// renderer that differs anywhere keeps its own blend for good.
bool ExactBlendsHold();
// The same for the tinted blend, checked on its own so that a renderer whose tinted copies differ
// keeps the other blends.
bool TintedBlendsHold();

// Starts the check for the software renderer, when that is the renderer in use, on a thread of
// its own at the kit's start; the first blend that asks waits for its answer, and the kit's end
// waits for it too.
void StartBlendCheck();

}  // namespace kit
