/*
 * Helpers for desktop tests that drive Qt windows under an X server with a window manager:
 * ownership, stacking and on-top state are read back through xprop, and screen pixels through
 * ImageMagick's import. SetDesktop stores the desktop whose display every such command targets;
 * while it is null, SetUp skips and OnScreen and Screenshot return nothing. Every check polls
 * through WaitUntil, which pumps Qt events so the window manager's view can catch up. WhenShown
 * timers are kept in a list so that StopWaiting, called from a test's teardown, can stop and count
 * the ones whose window never came.
 */
#include "DesktopChecks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>

#include "VirtualDesktop.h"

namespace trovix::test {

namespace {

// Null until SetDesktop; XProp then passes an empty display string.
const VirtualDesktop* theDesktop = nullptr;
// QPointer turns a timer destroyed elsewhere into null instead of a dangling pointer.
std::vector<QPointer<QTimer>> waits;
// Timeout in milliseconds for each xprop call.
constexpr int CommandMs = 5000;

// Formats an id the way xprop prints it, e.g. 4194307 becomes "0x400003".
std::string Hex(unsigned long id) {
  std::ostringstream out;
  out << "0x" << std::hex << id;
  return out.str();
}

// Every "0x..." id after the '#' of an xprop WINDOW property.
std::vector<unsigned long> WindowIds(const std::string& xpropLine) {
  std::vector<unsigned long> ids;
  // Only text after '#' is scanned, so hex digits in the property name are never taken; a stacking
  // line "# 0x1, 0x2" yields both ids in order.
  const std::size_t hash = xpropLine.find('#');
  if (hash == std::string::npos) return ids;
  static const std::regex id("0x[0-9a-fA-F]+");
  const std::string rest = xpropLine.substr(hash);
  for (auto it = std::sregex_iterator(rest.begin(), rest.end(), id); it != std::sregex_iterator(); ++it) {
    // Base 16 lets stoul accept the "0x" prefix.
    ids.push_back(std::stoul(it->str(), nullptr, 16));
  }
  return ids;
}

std::string XProp(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xprop"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv, CommandMs, theDesktop != nullptr ? theDesktop->Display() : std::string()).Output;
}

unsigned long TransientFor(unsigned long window) {
  const std::vector<unsigned long> ids = WindowIds(XProp({"-id", Hex(window), "WM_TRANSIENT_FOR"}));
  // 0 when the window reports no owner.
  return ids.empty() ? 0 : ids.front();
}

std::string Describe(QWidget* window) {
  if (window == nullptr) return "(none)";
  return "\"" + window->windowTitle().toStdString() + "\" " + Hex(window->winId());
}

std::string DescribeStacking(const std::vector<unsigned long>& order) {
  std::string text = "stacking, bottom to top:";
  for (unsigned long id : order) {
    text += " " + Hex(id);
    for (QWidget* w : QApplication::topLevelWidgets()) {
      // internalWinId creates no native window for widgets that have none, unlike winId; it only
      // labels ids with titles.
      if (w->internalWinId() == id) text += " \"" + w->windowTitle().toStdString() + "\"";
    }
  }
  return text;
}

bool Managed(QWidget* window) {
  const std::vector<unsigned long> order = StackingOrder();
  // A window counts as managed only once the window manager lists it, which can lag behind Qt's
  // isVisible.
  return std::find(order.begin(), order.end(), window->winId()) != order.end();
}

}  // namespace

void SetDesktop(const VirtualDesktop* desktop) { theDesktop = desktop; }

void DesktopTest::SetUp() {
  if (theDesktop == nullptr) GTEST_SKIP() << "no virtual screen was started";
  // A missing tool fails the test instead of skipping, so a broken set-up is not passed over.
  if (theDesktop->ToolMissing()) FAIL() << theDesktop->Problem();
  if (!theDesktop->Ok())
    GTEST_SKIP() << "no X server with a window manager could start here: " << theDesktop->Problem();
}

std::vector<unsigned long> StackingOrder() { return WindowIds(XProp({"-root", "_NET_CLIENT_LIST_STACKING"})); }

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The condition is checked before the clock, so it runs at least once even with a zero
    // timeout.
    if (condition()) return true;
    if (clock.elapsed() >= timeoutMs) return false;
    QThread::msleep(20);
  }
}

void WhenShown(const std::function<QWidget*()>& find, const std::function<void(QWidget*)>& action, int timeoutMs) {
  // The timer stays (stopped) until the application ends: it may still be
  // running its slot in a nested event loop when it is done with.
  auto* poll = new QTimer(qApp);
  // Shared so every copy of the lambda reads one clock.
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  poll->setInterval(30);
  QObject::connect(poll, &QTimer::timeout, qApp, [=] {
    QWidget* window = find();
    if (window != nullptr && window->isVisible() && Managed(window)) {
      // Stopped before action, so a nested exec inside action cannot re-enter this slot.
      poll->stop();
      action(window);
      return;
    }
    // Otherwise the timer fires again after 30 ms.
    if (clock->elapsed() < timeoutMs) return;
    poll->stop();
    ADD_FAILURE() << "the window did not appear within " << timeoutMs << " ms";
    // Whatever is modal now is closed, so that no exec() waits for a person.
    for (int i = 0; i < 10 && QApplication::activeModalWidget() != nullptr; ++i) {
      QApplication::activeModalWidget()->close();
    }
  });
  poll->start();
  waits.emplace_back(poll);
}

int StopWaiting() {
  int running = 0;
  for (const QPointer<QTimer>& wait : waits) {
    // A null pointer here is a timer already destroyed; it is not counted.
    if (wait != nullptr && wait->isActive()) {
      ++running;
      wait->stop();
    }
  }
  // Cleared so the next test starts with no waits.
  waits.clear();
  return running;
}

::testing::AssertionResult OwnedBy(QWidget* window, QWidget* owner) {
  if (window == nullptr || owner == nullptr) return ::testing::AssertionFailure() << "no window";
  const unsigned long expected = owner->window()->winId();
  unsigned long reported = 0;
  // reported keeps the last value read even on timeout, for the failure message.
  WaitUntil([&] { return (reported = TransientFor(window->winId())) == expected; });
  const QWindow* parent = window->windowHandle() != nullptr ? window->windowHandle()->transientParent() : nullptr;
  // The X property and Qt's transient parent must both name the owner's window.
  if (reported != expected || parent != owner->window()->windowHandle()) {
    return ::testing::AssertionFailure() << Describe(window) << " is transient for " << Hex(reported)
                                         << " (Qt: " << (parent != nullptr ? Hex(parent->winId()) : "none")
                                         << "), not for " << Describe(owner->window());
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult StackedAbove(QWidget* upper, QWidget* lower, int timeoutMs) {
  std::vector<unsigned long> order;
  const auto position = [&](QWidget* w) {
    // Yields order.size() when the window is absent from the list.
    return std::find(order.begin(), order.end(), w->window()->winId()) - order.begin();
  };
  const bool above = WaitUntil(
      [&] {
        order = StackingOrder();
        const auto up = position(upper);
        const auto low = position(lower);
        // Both must be listed, and a higher index means higher, since the list runs bottom to top.
        return up < static_cast<long>(order.size()) && low < static_cast<long>(order.size()) && up > low;
      },
      timeoutMs);
  if (above) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Describe(upper) << " is not above " << Describe(lower) << "; "
                                       << DescribeStacking(order);
}

::testing::AssertionResult KeptOnTop(QWidget* window, int timeoutMs) {
  std::string state;
  const bool onTop = WaitUntil(
      [&] {
        // state keeps the last reading for the failure message.
        state = XProp({"-id", Hex(window->winId()), "_NET_WM_STATE"});
        return state.find("_NET_WM_STATE_ABOVE") != std::string::npos;
      },
      timeoutMs);
  if (onTop) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Describe(window) << " is not kept on top: " << state;
}

QImage OnScreen(QWidget* widget) {
  if (theDesktop == nullptr) return {};
  // Painting reaches the screen from the event loop.
  WaitUntil([] { return false; }, 300);
  QWidget* window = widget->window();
  const CommandResult shot =
      RunCommand({"import", "-window", Hex(window->winId()), "png:-"}, 10000, theDesktop->Display());
  QImage image;
  if (!shot.Ok || !image.loadFromData(reinterpret_cast<const uchar*>(shot.Output.data()),
                                      static_cast<int>(shot.Output.size()), "PNG")) {
    return {};
  }
  // Only the part of the widget inside its window can be on the screen.
  const QRect shown = QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()) & window->rect();
  return image.copy(shown).convertToFormat(QImage::Format_RGB32);
}

int PixelsDiffering(const QImage& a, const QImage& b) {
  // Different sizes count every pixel of both images, e.g. 10x10 against 10x11 gives 210.
  if (a.size() != b.size()) return a.width() * a.height() + b.width() * b.height();
  const QImage x = a.convertToFormat(QImage::Format_RGB32);
  const QImage y = b.convertToFormat(QImage::Format_RGB32);
  int differing = 0;
  for (int row = 0; row < x.height(); ++row) {
    for (int col = 0; col < x.width(); ++col) {
      // The mask drops alpha, so only colour is compared.
      if ((x.pixel(col, row) & 0xFFFFFF) != (y.pixel(col, row) & 0xFFFFFF)) ++differing;
    }
  }
  return differing;
}

void Screenshot(const std::string& name) {
  const char* folder = std::getenv("TROVIX_DESKTOP_SHOTS");
  // An unset or empty variable, or no desktop, writes nothing.
  if (folder == nullptr || *folder == '\0' || theDesktop == nullptr) return;
  // Let the windows paint first.
  WaitUntil([] { return false; }, 300);
  RunCommand({"import", "-window", "root", std::string(folder) + "/" + name + ".png"}, 10000, theDesktop->Display());
}

}  // namespace trovix::test
