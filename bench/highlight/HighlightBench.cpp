// Marking a file with 100,000 occurrences, as the preview does when it loads
// (box not shown) and from its menu (box shown).
#include <QApplication>

#include <benchmark/benchmark.h>

#include "platform/widgets/richtext/RichTextBox.h"
#include "ui/preview/HighlightMatches.h"

namespace {

// Every benchmark here is built around this count, and the marks/s counter divides it by the time
// of one iteration.
constexpr int Occurrences = 100000;

// Lines of about 60 characters with `perLine` occurrences of "needle" each.
QString ManyOccurrences(int perLine) {
  QString text;
  const QString line = QStringLiteral("alpha needle beta ");
  // With perLine 3 each line is three copies of an 18-character phrase plus CR LF, 56 characters;
  // with perLine equal to Occurrences the loop runs once and yields one single line holding every
  // occurrence.
  for (int i = 0; i < Occurrences / perLine; ++i) {
    for (int k = 0; k < perLine; ++k) text += line;
    text += QStringLiteral("\r\n");
  }
  return text;
}

void MarkAll(benchmark::State& state, bool shown, int perLine) {
  trovix::RichTextBox box;
  box.resize(800, 600);
  if (shown) box.show();
  const QString text = ManyOccurrences(perLine);
  for (auto _ : state) {
    // Loading the text is left out of the timing, and it resets the box each round, so every timed
    // iteration marks unmarked text from scratch.
    state.PauseTiming();
    box.SetText(text);
    state.ResumeTiming();
    // The search text is upper case while the text holds "needle" in lower case.
    trovix::HighlightMatches(box, QStringLiteral("NEEDLE"), trovix::HighlightColor, true, true);
    // Handling the events that marking queued stays inside the timed part, so any repaint it
    // causes counts.
    QApplication::processEvents();
  }
  // An iteration-invariant rate multiplies the count by the iterations and divides by the elapsed
  // time, giving marks per second.
  state.counters["marks/s"] =
      benchmark::Counter(static_cast<double>(Occurrences), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_MarkWhileLoading_ShortLines(benchmark::State& state) { MarkAll(state, false, 3); }
void BM_MarkWhileLoading_OneLine(benchmark::State& state) { MarkAll(state, false, Occurrences); }
void BM_MarkFromMenu_ShortLines(benchmark::State& state) { MarkAll(state, true, 3); }

void BM_ClearAfterMarking(benchmark::State& state) {
  trovix::RichTextBox box;
  box.resize(800, 600);
  box.show();
  box.SetText(ManyOccurrences(3));
  for (auto _ : state) {
    state.PauseTiming();
    // Marking again is paused, so only the clearing is timed, and each round has marks to clear.
    trovix::HighlightMatches(box, QStringLiteral("needle"), trovix::HighlightColor, true, false);
    state.ResumeTiming();
    trovix::ClearHighlighting(box);
    QApplication::processEvents();
  }
}

BENCHMARK(BM_MarkWhileLoading_ShortLines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MarkWhileLoading_OneLine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MarkFromMenu_ShortLines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ClearAfterMarking)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // Without a display the widgets still work, unless a platform is already chosen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
