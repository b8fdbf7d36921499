#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace trovix::test {

/// A print system of the test's own: a cupsd with its own configuration,
/// spool, logs and listening socket in a temporary folder, and one cups-pdf
/// queue, the default destination, that writes its PDFs into that folder.
/// While it lives, this process and the tools it starts reach it through
/// CUPS_SERVER and CUPS_SERVERROOT; the machine's own print system is neither
/// used nor changed. Destroying it stops cupsd and restores the environment.
///
/// CUPS reads CUPS_SERVER once per thread, so a process should start only one.
class PrivateCups {
 public:
  PrivateCups() = default;
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;
  ~PrivateCups();

  /// Why a private print system cannot run on this machine (not root, a
  /// package missing), or empty text when it can.
  static std::string Unavailable();

  /// Starts cupsd and sets up the queue as the default destination. Empty
  /// text on success, otherwise what went wrong.
  std::string Start();

  /// The queue's name.
  const QString& Queue() const { return queue_; }
  /// The PDF files in the queue's output folder, sorted by name.
  QStringList Pdfs() const;
  /// The number of the queue's jobs that have ended (completed, aborted or cancelled).
  int EndedJobs() const;
  /// Waits, at most timeout, until the queue holds no unfinished job and
  /// ended holds at least `ended` jobs. False when the time ran out.
  bool WaitForJobs(int ended, std::chrono::milliseconds timeout) const;
  /// The last lines of cupsd's and the backend's logs, for failure messages.
  std::string Logs() const;

 private:
  QString Path(const QString& relative) const { return folder_->filePath(relative); }
  QString BackendConfig() const;
  void SetEnvironment(const char* name, const std::optional<QByteArray>& value);

  std::unique_ptr<QTemporaryDir> folder_;
  QString queue_;
  QProcess cupsd_;
  bool backendConfigWritten_ = false;
  // The variables this object changed, with their earlier values.
  std::map<std::string, std::optional<QByteArray>> savedEnvironment_;
};

/// Runs a command with the current environment, in the C locale, and returns
/// its standard output; a command that does not end within timeout is killed.
/// exitCode receives the exit code (-1 when it did not run or was killed).
QByteArray RunTool(const QString& program, const QStringList& arguments, int* exitCode = nullptr,
                   std::chrono::milliseconds timeout = std::chrono::seconds(30), QByteArray* errors = nullptr);

}  // namespace trovix::test
