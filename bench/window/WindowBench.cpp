// Times search-only runs through the main window (offscreen) against the same
// runs through the command-line runner's host, alternately in one process, so
// that both meet the same machine. Each window run is the "Search" click and
// the repaint that follows it; each runner run is the run and the log text that
// trovix-cli prints.
//
// Both run on the same number of worker threads (--threads; default: one per
// usable processor, as in the window and trovix-cli).
//
// Usage: trovix_bench_window [--runs N] [--threads N] [--ignore-case] FOLDER PATTERN FIND
// Prints one line per runner: name, median, minimum and maximum in ms, runs.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/CliHost.h"
#include "engine/FileWorkers.h"
#include "engine/RunSearch.h"
#include "platform/widgets/controls/FolderTree.h"
#include "platform/widgets/controls/MessageBoxService.h"
#include "ui/main/MainRunHost.h"
#include "ui/main/SettingsFrame.h"
#include "ui/main/frmMain.h"

namespace {

// Nobody sits at the screen: notices are taken, questions answered No (go on).
class Unattended final : public trovix::MessageBoxService {
 public:
  trovix::MessageAnswer Show(const trovix::MessageBoxRequest& request) override {
    std::fprintf(stderr, "message box: %s\n", request.Text.c_str());
    return request.Buttons == trovix::MessageButtons::Ok ? trovix::MessageAnswer::Ok : trovix::MessageAnswer::No;
  }
};

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Print(const char* name, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  const std::size_t n = times.size();
  const double median = n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
  std::printf("%s\t%.1f\t%.1f\t%.1f\t%zu\n", name, median, times.front(), times.back(), n);
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  QApplication app(argc, argv);
  int runs = 5;
  bool ignoreCase = false;
  int threads = trovix::UsableProcessorCount();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      threads = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--ignore-case") == 0) {
      ignoreCase = true;
    } else {
      args.emplace_back(argv[i]);
    }
  }
  if (args.size() != 3) {
    std::fprintf(stderr, "Usage: %s [--runs N] [--threads N] [--ignore-case] FOLDER PATTERN FIND\n", argv[0]);
    return 2;
  }
  const std::string& folder = args[0];
  const std::string& pattern = args[1];
  const std::string& find = args[2];

  trovix::frmMain window;
  window.SetMessageBoxService(std::make_unique<Unattended>());
  window.show();
  window.Host().Options().Threads = threads;
  QApplication::processEvents();
  trovix::SettingsFrame& frame = *window.Settings();
  // The pattern list is fixed; the benchmark's pattern joins it.
  const QString patternText = QString::fromStdString(pattern);
  if (frame.cboFileType()->findText(patternText) < 0) frame.cboFileType()->addItem(patternText);
  frame.cboFileType()->setCurrentText(patternText);
  frame.txtFind()->setText(QString::fromStdString(find));
  frame.chkInclude()->setChecked(true);
  frame.chkIgnore()->setChecked(ignoreCase);

  std::vector<double> windowTimes, cliTimes;
  long long windowMatches = -1, cliMatches = -1;
  for (int run = 0; run < runs + 1; ++run) {  // the first round warms the caches and is not counted
    window.ftv()->SetFolderPath(QString::fromStdString(folder));
    QApplication::processEvents();
    Clock::time_point start = Clock::now();
    window.tbMain_ButtonClick(QStringLiteral("Search"));
    QApplication::processEvents();
    const Clock::duration windowTime = Clock::now() - start;
    windowMatches = trovix::SharedRunCounters().TotalMatches;

    trovix::CliRequest request;
    request.Folder = folder;
    request.Pattern = pattern;
    request.FindText = find;
    request.IncludeSubfolders = true;
    request.IgnoreCase = ignoreCase;
    trovix::CliHost host(request);
    trovix::RunOptions options;
    options.Threads = threads;
    start = Clock::now();
    trovix::RunSearch(true, host, options);
    const std::string printed = host.LogTextLf();
    const Clock::duration cliTime = Clock::now() - start;
    cliMatches = trovix::SharedRunCounters().TotalMatches;
    if (printed.empty()) return 1;

    if (run == 0) continue;
    windowTimes.push_back(Milliseconds(windowTime));
    cliTimes.push_back(Milliseconds(cliTime));
  }
  if (windowMatches != cliMatches) {
    std::fprintf(stderr, "the runs disagree: window %lld, command line %lld\n", windowMatches, cliMatches);
    return 1;
  }
  Print("trovix window", windowTimes);
  Print("trovix", cliTimes);
  return 0;
}
