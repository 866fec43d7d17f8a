// The battle overlay's pictures: which file fills which field of its record, and the sets of
// fields it opens and lets go together. Only battle_overlay.cpp includes it.
#pragma once

#include <initializer_list>

#include "game/scene/battle_overlay.h"

namespace battle_overlay_images {

struct OverlayImageFile {
  KitHandle BattleOverlay::*field;
  const char* path;
};

// The start-up's own pictures after the cut-in and the circle, drawn only until its first phase
// is over.
constexpr OverlayImageFile kBootImageFiles[] = {
    {&BattleOverlay::CentreMessage, "./06/centerMess.png"},
    {&BattleOverlay::RingImage, "./06/circleGraph.png"},
};

// The pictures drawn while the overlay is on, but for the full-screen alert: many battles never
// raise it, so it is opened in the first pass that shows it.
constexpr OverlayImageFile kImageFiles[] = {
    {&BattleOverlay::BattleFrame, "./06/battleUI_normalMode.png"},
    {&BattleOverlay::MonitorImage, "06/messageWindow3.png"},
    {&BattleOverlay::BodyGauge, "./06/armorBattery_100per.png"},
    {&BattleOverlay::WeaponGauge, "./06/CartridgeBattery_100per.png"},
    {&BattleOverlay::StandbyOffImage, "./06/stndbyMode_off.png"},
    {&BattleOverlay::StandbyOnImage, "./06/stndbyMode_on.png"},
    {&BattleOverlay::SuppressionOffImage, "./06/suppressionMode_off.png"},
    {&BattleOverlay::SuppressionOnImage, "./06/suppressionMode_on.png"},
    {&BattleOverlay::HighFrationOffImage, "./06/highFmode_off.png"},
    {&BattleOverlay::HighFrationOnImage, "./06/highFmode_on.png"},
    {&BattleOverlay::RadarOffImage, "./06/raderEoff.png"},
    {&BattleOverlay::RadarOnImage, "./06/raderEon.png"},
    {&BattleOverlay::EcmOffImage, "./06/ECM_off.png"},
    {&BattleOverlay::EcmOnImage, "./06/ECM_on.png"},
    {&BattleOverlay::CommFrame, "./06/comWin.png"},
    {&BattleOverlay::ZoomFrame, "./06/zoomWindow.png"},
};
const char* const kAlertFile = "./06/alert_danger.png";

using ImageFields = std::initializer_list<KitHandle BattleOverlay::*>;

// The start-up's pictures in the record (BlackFilter is held beside it).
constexpr ImageFields kBootFields = {&BattleOverlay::WhiteCircle, &BattleOverlay::BootCanvas,
                                     &BattleOverlay::BootCutIn, &BattleOverlay::RingImage,
                                     &BattleOverlay::CentreMessage};

// The set LoadBattleOverlayImages opens for the overlay on screen, the lamps that show its
// pictures included.
constexpr ImageFields kShownSetFields = {
    &BattleOverlay::BattleFrame,
    &BattleOverlay::MonitorImage,
    &BattleOverlay::BodyGauge,
    &BattleOverlay::WeaponGauge,
    &BattleOverlay::StandbyLamp,
    &BattleOverlay::SuppressionLamp,
    &BattleOverlay::HighFrationLamp,
    &BattleOverlay::RadarPanel,
    &BattleOverlay::EcmLamp,
    &BattleOverlay::CommFrame,
    &BattleOverlay::ZoomFrame,
    &BattleOverlay::AlertImage,
    &BattleOverlay::StandbyOffImage,
    &BattleOverlay::StandbyOnImage,
    &BattleOverlay::SuppressionOffImage,
    &BattleOverlay::SuppressionOnImage,
    &BattleOverlay::HighFrationOffImage,
    &BattleOverlay::HighFrationOnImage,
    &BattleOverlay::RadarOffImage,
    &BattleOverlay::RadarOnImage,
    &BattleOverlay::EcmOffImage,
    &BattleOverlay::EcmOnImage,
};

// The windows' pictures, which the commands open and which stay across a switch off and on.
constexpr ImageFields kWindowFields = {&BattleOverlay::CommImage, &BattleOverlay::ZoomImage};

}  // namespace battle_overlay_images
