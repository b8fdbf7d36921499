#pragma once

#include "platform/widgets/controls/Units.h"

class QComboBox;

namespace trovix {

class FolderTree;

/// Height of the dropped-down folder tree, in twips.
inline constexpr int DropDownHeight = 3840;

/// Where the tree drops down: directly below the box (one twip lower), as wide
/// as the box, DropDownHeight high.
TwipsRect DropDownGeometry(const TwipsRect& box);

/// Makes the directory box drop down the folder tree in place of its own list:
/// a click on the box or F4 (or Alt+Down) toggles the tree. Installs the hook
/// once; a box already hooked is left as it is.
void HookDropDown(QComboBox* box, FolderTree* tree);

/// Gives the box its own behaviour back; nothing when it is not hooked.
void UnhookDropDown(QComboBox* box);

/// True while the box is hooked.
bool IsDropDownHooked(const QComboBox* box);

/// Hides the tree when it is shown; otherwise reads its folders again, places
/// it below the box, shows it and gives it the focus.
void ToggleDropDown(QComboBox& box, FolderTree& tree);

}  // namespace trovix
