/*
 * Holds the main window's user-visible strings, its toolbar keys and its image-list picture
 * numbers, so the form, the settings frame, the log panel and the picture builder all share one
 * spelling. The toolbar keys are also the strings that click handlers compare against, and most of
 * them also serve as button captions, so renaming a key changes the dispatch as well as the label.
 */
#pragma once

#include <array>

namespace trovix {

/// Texts of the main window that the user sees.
namespace MainText {
// frmMain::Load appends the major and minor version, giving a title such as the prefix followed by
// "2.1".
inline constexpr const char* CaptionPrefix = "Trovix v";
inline constexpr const char* DirectoryPrompt = "...select a directory";
inline constexpr const char* SettingsLabel = "...settings";
inline constexpr const char* FilesLabel = "...files";
inline constexpr const char* PreviewLink = "(preview file)";
inline constexpr const char* RefreshLink = "(refresh)";
// The "&" marks the mnemonic; this label's buddy is the search box, so Alt+A moves the focus
// there.
inline constexpr const char* SearchForLabel = "Se&arch For:";
inline constexpr const char* ReplacementLabel = "Replacement Text:";
inline constexpr const char* FileTypesLabel = "File Types:";
inline constexpr const char* FindToolTip = "This text will be seached for in each file.";
inline constexpr const char* ReplaceToolTip = "This is the text that will be used to replace the search string";
inline constexpr const char* FileTypeToolTip = "Type of files to search. You can type in the file extension directly.";
inline constexpr const char* IgnoreCaseCaption = "Ignore &Case";
inline constexpr const char* IgnoreCaseToolTip = "Applies to Search text - not Replace text.";
inline constexpr const char* IncludeCaption = "&Include Subdirectories";
inline constexpr const char* IncludeToolTip = "Search current folder and all folders under it.";
inline constexpr const char* SilentCaption = "Silent Mode";
inline constexpr const char* SilentToolTip = "Silent mode will run without any Message Boxes.";
// Caption of the thin button that toggles the log area.
inline constexpr const char* ShowLogCaption = "^ ^ ^ ^ ^ ^";
inline constexpr const char* ShowLogToolTip = "Toggle activity log";
inline constexpr const char* WindowModeToolTip = "Sets if the window remains on top";
// frmMain shows this in the status bar after a run, followed by the run timer's elapsed string.
inline constexpr const char* ElapsedPrefix = "Elapse Process Time: ";
// Lines are separated by "\r\n" pairs, and a doubled pair leaves a blank line.
inline constexpr const char* HelpMessage =
    "This version of Trovix only supports text file formats. If you would\r\n"
    "like a text file format added please contact Orvel.\r\n\r\n"
    "Future versions will support ALL files.";
// The save dialog's title, default extension and filter, as AskForLogFile uses them; the filter is
// a "description|pattern" pair.
inline constexpr const char* SaveDialogTitle = "Select a file: ";
inline constexpr const char* SaveDefaultExt = "txt";
inline constexpr const char* SaveFilter = "Log files (*.log)|*.log";
inline constexpr const char* SaveFailed = "The activity log could not be saved to ";
inline constexpr const char* SaveDialogFailed = "The save dialog could not be opened. Error #";
inline constexpr const char* UndoToolTip = "Give the files of the last replacement their old content back";
inline constexpr const char* UndoTitle = "Undo";
// The doubled line break leaves a blank line before whatever follows this text.
inline constexpr const char* UndoGone = "The replacement can no longer be undone:\r\n\r\n";

/// The patterns of the file-type list, in order; the second is selected at start.
inline constexpr std::array<const char*, 13> FilePatterns = {
    "*.asp", "*.css", "*.htm", "*.inc", "*.ini", "*.js", "*.not", "*.pl", "*.reg", "*.rtf", "*.txt", "*.vbs", "*.xml"};
// Index 1 selects "*.css", the second pattern.
inline constexpr int StartPatternIndex = 1;
}  // namespace MainText

/// Keys and captions of the command toolbar and the log toolbar.
namespace MainKey {
// AddButton takes the key and then the caption, and every button passes its own key as its caption
// except WindowMode.
inline constexpr const char* Search = "Search";
inline constexpr const char* Replace = "Replace";
inline constexpr const char* Stop = "Stop";
inline constexpr const char* Pause = "Pause";
inline constexpr const char* Resume = "Resume";
inline constexpr const char* WindowMode = "WindowMode";
inline constexpr const char* Options = "Options";
inline constexpr const char* About = "About";
inline constexpr const char* Exit = "Exit";
/// WindowMode captions (and picture keys): the mode a click switches to.
inline constexpr const char* Normal = "Normal";
inline constexpr const char* OnTopCaption = "On-Top";
inline constexpr const char* OnTopPicture = "OnTop";
inline constexpr const char* Save = "Save";
inline constexpr const char* Print = "Print";
inline constexpr const char* Clear = "Clear";
inline constexpr const char* Undo = "Undo";
}  // namespace MainKey

/// Picture numbers in the toolbars' image list.
namespace Picture {
// These numbers follow the order in which MakeToolbarPictures adds the pictures, so both lists
// must change together.
inline constexpr int Search = 1;
inline constexpr int About = 2;
inline constexpr int Print = 3;
inline constexpr int Replace = 4;
inline constexpr int Save = 5;
inline constexpr int Exit = 6;
inline constexpr int Stop = 7;
inline constexpr int OnTop = 8;
inline constexpr int Normal = 9;
inline constexpr int Pause = 10;
inline constexpr int Resume = 11;
inline constexpr int Options = 12;
}  // namespace Picture

}  // namespace trovix
