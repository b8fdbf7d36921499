#include "app/cli/CliHost.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace trovix {

volatile std::sig_atomic_t CliHost::interrupted = 0;

namespace {

// Message-box text for a terminal: CR LF and lone CR become line breaks.
std::string ForTerminal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

CliHost::CliHost(CliRequest request) : request_(std::move(request)), folderPath_(request_.Folder) {
  progress_ = isatty(STDERR_FILENO) != 0;
  interactive_ = isatty(STDIN_FILENO) != 0;
}

MessageAnswer CliHost::ShowMessage(const MessageBoxRequest& request) {
  EndProgress();
  std::cerr << request.Title << ": " << ForTerminal(request.Text) << "\n";
  if (request.Buttons == MessageButtons::Ok) return MessageAnswer::Ok;
  const bool confirmation = request.Kind == MessageKind::Confirmation;
  if (!interactive_) {
    // Nobody can answer, so the answer follows from what the box is for: a
    // replacement is never confirmed on someone's behalf, while a question after
    // a failure gets the answer that lets the run go on (the failure stays in
    // the log and in the exit status). A question of any other kind is refused.
    switch (request.Kind) {
      case MessageKind::StopAfterFailure:
        std::cerr << "(answered No)\n";
        return MessageAnswer::No;
      case MessageKind::DirectoryStructure:
        std::cerr << "(answered Yes)\n";
        return MessageAnswer::Yes;
      case MessageKind::Confirmation:
        std::cerr << "Not confirmed: standard input is not a terminal (use --silent to replace without asking).\n";
        return MessageAnswer::No;
      default:
        std::cerr << "(refused: standard input is not a terminal)\n";
        return request.Buttons == MessageButtons::YesNoCancel ? MessageAnswer::Cancel : MessageAnswer::No;
    }
  }
  return Ask(confirmation ? "Replace? [y/N] " : "Yes? [y/N] ") ? MessageAnswer::Yes : MessageAnswer::No;
}

bool CliHost::Ask(const std::string& question) {
  std::cerr << question << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

void CliHost::SetStatusText(std::string_view text) {
  status_.assign(text);
  DrawProgress(true);
}

void CliHost::ProcessPendingEvents() {
  if (interrupted != 0) {
    // Ctrl-C is the Stop button: the run ends after the file in hand.
    flags_.Paused = true;
    flags_.StopRequested = true;
  }
}

void CliHost::FileStarted(std::string_view filePath) {
  ++filesStarted_;
  currentFile_.assign(filePath);
  ProcessPendingEvents();
  DrawProgress(false);
}

void CliHost::DrawProgress(bool force) {
  if (!progress_) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  std::string line = status_ + "  " + std::to_string(filesStarted_) + " files  " + currentFile_;
  if (line.size() > 110) line = line.substr(0, 50) + "..." + line.substr(line.size() - 57);
  std::cerr << "\r\033[K" << line << std::flush;
  lineShown_ = true;
}

void CliHost::EndProgress() {
  if (lineShown_) std::cerr << "\r\033[K" << std::flush;
  lineShown_ = false;
}

std::string CliHost::LogTextLf() const {
  const std::string& text = log_.View();
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace trovix
