// The keys the game reads, as the kit's scan codes, and the bits of ReadMouseButtons.
#pragma once

inline constexpr int kScanEscape = 0x01;
inline constexpr int kScanE = 0x12;
inline constexpr int kScanEnter = 0x1C;
inline constexpr int kScanLeftCtrl = 0x1D;
inline constexpr int kScanA = 0x1E;
inline constexpr int kScanS = 0x1F;
inline constexpr int kScanLeftShift = 0x2A;
inline constexpr int kScanM = 0x32;
inline constexpr int kScanRightShift = 0x36;
inline constexpr int kScanAt = 0x91;
inline constexpr int kScanRightCtrl = 0x9D;
inline constexpr int kScanUp = 0xC8;
inline constexpr int kScanLeft = 0xCB;
inline constexpr int kScanRight = 0xCD;
inline constexpr int kScanDown = 0xD0;

inline constexpr int kLeftButton = 1;
inline constexpr int kRightButton = 2;
