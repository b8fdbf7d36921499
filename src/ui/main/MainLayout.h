#pragma once

#include "platform/widgets/controls/Units.h"

namespace trovix {

/// Where the main window's controls lie, in twips from the top left corner of
/// the client area (or of the settings frame for the controls inside it).
namespace MainLayout {
inline constexpr int ClientWidth = 7890;
/// Outer heights of the window with the log area hidden and shown.
inline constexpr int HiddenLogHeight = 5760;
inline constexpr int ShownLogHeight = 9075;
/// The part of the outer height taken by the title bar and the borders; the
/// status bar then sits directly below the log toolbar.
inline constexpr int NonClientHeight = 450;
inline constexpr int StatusBarHeight = 255;
inline constexpr int StatusPanel1Width = 1200;
inline constexpr int StatusPanel3Width = 1100;

inline constexpr TwipsRect cboDirectory{120, 120, 7695, 315};
inline constexpr TwipsRect SettingsLabel{120, 480, 975, 255};
inline constexpr TwipsRect FilesLabel{3840, 480, 615, 255};
inline constexpr TwipsRect lblPreview{4440, 480, 975, 255};
inline constexpr TwipsRect ftv{4800, 480, 2775, 3300};
inline constexpr TwipsRect File1{3840, 720, 3975, 3345};
inline constexpr TwipsRect Frame1{120, 720, 3615, 3495};
inline constexpr TwipsRect Label1{120, 240, 1215, 255};
inline constexpr TwipsRect txtFind{120, 480, 3375, 285};
inline constexpr TwipsRect Label2{120, 960, 1575, 255};
inline constexpr TwipsRect txtReplace{120, 1200, 3375, 285};
inline constexpr TwipsRect imgHelp{960, 1560, 360, 360};
inline constexpr TwipsRect Label3{120, 1680, 915, 255};
inline constexpr TwipsRect cboFileType{120, 1920, 3255, 315};
inline constexpr TwipsRect chkIgnore{240, 2400, 1335, 252};
inline constexpr TwipsRect chkInclude{240, 2760, 1875, 240};
inline constexpr TwipsRect cbAutoMode{240, 3120, 1455, 255};
inline constexpr TwipsRect lblRefresh{7200, 4080, 615, 255};
inline constexpr TwipsRect tbMain{0, 4320, 7890, 585};
inline constexpr TwipsRect cmdShowLog{0, 4920, 7935, 135};
inline constexpr TwipsRect rtbLog{0, 5040, 7935, 3015};
inline constexpr TwipsRect tbLog{0, 8040, 7890, 330};
}  // namespace MainLayout

}  // namespace trovix
