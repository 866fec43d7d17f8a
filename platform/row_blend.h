// Row blends (row_blend.cpp) of 32-bit ARGB pixels done with SIMD: the software renderer's own
// alpha blends, byte for byte, with the check that tells whether they hold for the renderer in
// use, and a rounded blend of our own. Never included outside platform/.
#pragma once

#include <SDL.h>

namespace kit {

// An image with its own alpha blended with no whole-image alpha: a transparent pixel leaves
// the target, an opaque one replaces it, any other mixes each channel as the renderer does.
void BlendOwnAlphaRow(const Uint32* source, Uint32* target, int count);
// The same with every source alpha first scaled by a whole-image alpha.
void BlendScaledAlphaRow(const Uint32* source, Uint32* target, int count, Uint8 alpha);
// One row of the blend the renderer would do for a copy drawn at that alpha.
void BlendLikeRendererRow(const Uint32* source, Uint32* target, int count, Uint8 alpha);

// Source over target with every source alpha first scaled by alpha, each quotient rounded to
// nearest: the blend of a layer whose alpha changes in every pass. Not the renderer's bytes, which
// may differ by one level.
void BlendRoundedRow(const Uint32* source, Uint32* target, int count, Uint8 alpha);

// Whether the exact blends above give the current renderer's bytes: checked once per renderer by
// drawing test pictures both ways, at every whole-image alpha, and comparing every byte. A
// renderer that differs anywhere keeps its own blend for good.
bool ExactBlendsHold();

}  // namespace kit
