#pragma once

#include <deque>
#include <functional>
#include <string>

#include "engine/RunHost.h"

namespace trovix::test {

/// A host that holds the request in fields, answers message boxes from a queue
/// and writes every event of a run into one story string.
class RecordingHost : public RunHost {
 public:
  std::string folder;
  std::string find;
  std::string replace;
  std::string pattern = "*.txt";
  int include = 0;
  int ignore = 0;
  int silent = 0;
  std::deque<MessageAnswer> answers;  // default: Yes for questions, Ok for notices
  std::string story;
  TextLogBox log;
  RunFlags flags;
  std::function<void()> onEvents;  // runs inside ProcessPendingEvents
  int logButtonsEnabled = 0;

  std::string FolderPath() override { return folder; }
  void SetFolderPath(std::string_view path) override { folder.assign(path); }
  std::string FindText() override { return find; }
  std::string ReplaceText() override { return replace; }
  std::string FilePattern() override { return pattern; }
  int IncludeSubfoldersValue() override { return include; }
  int IgnoreCaseValue() override { return ignore; }
  int SilentModeValue() override { return silent; }

  MessageAnswer ShowMessage(const MessageBoxRequest& request) override {
    story += "[box " + request.Title + ": " + request.Text + "]";
    if (!answers.empty()) {
      const MessageAnswer answer = answers.front();
      answers.pop_front();
      return answer;
    }
    return request.Buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Yes;
  }
  void SetStatusText(std::string_view text) override { story += "[status " + std::string(text) + "]"; }
  void ProcessPendingEvents() override {
    if (onEvents) onEvents();
  }
  void EnableForm(std::string_view mode) override { story += "[form " + std::string(mode) + "]"; }
  void EnableLogButtons() override {
    ++logButtonsEnabled;
    story += "[log buttons]";
  }
  LogBox& Log() override { return log; }
  std::string DateTimeStamp() override { return "STAMP"; }
  RunFlags& Flags() override { return flags; }
};

/// A host for a silent replacing run over a folder and its subfolders.
inline RecordingHost ReplacingHost(const std::string& folder, const std::string& find, const std::string& replace) {
  RecordingHost host;
  host.folder = folder;
  host.find = find;
  host.replace = replace;
  host.silent = 1;
  host.include = 1;
  return host;
}

}  // namespace trovix::test
