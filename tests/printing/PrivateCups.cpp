#include "PrivateCups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstdio>

namespace trovix::test {

namespace {

constexpr const char* Cupsd = "/usr/sbin/cupsd";
constexpr const char* Lpadmin = "/usr/sbin/lpadmin";
constexpr const char* Lpstat = "/usr/bin/lpstat";
constexpr const char* PdfBackend = "/usr/lib/cups/backend/cups-pdf";
constexpr const char* PdfDriver = "/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd";
// The backend reads its settings from this folder, whatever the daemon's
// configuration says: cups-pdf-<name>.conf for the device cups-pdf:/<name>.
constexpr const char* BackendConfigFolder = "/etc/cups";
constexpr const char* QueuePrefix = "trovix-test-";

bool WriteText(const QString& path, const QString& text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) == text.toUtf8().size();
}

QString LastLines(const QString& path, int count) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("(no %1)\n").arg(path);
  const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  return QStringLiteral("--- %1\n").arg(path) + lines.mid(std::max<qsizetype>(0, lines.size() - count)).join('\n');
}

int CountLines(const QByteArray& text) {
  int lines = 0;
  for (const QByteArray& line : text.split('\n'))
    if (!line.trimmed().isEmpty()) ++lines;
  return lines;
}

// Whether the process exists and has not ended; an ended process may linger
// as a zombie until its parent collects it.
bool ProcessRuns(pid_t pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray line = stat.readAll();
  const qsizetype end = line.lastIndexOf(") ");
  return end >= 0 && end + 2 < line.size() && line[end + 2] != 'Z';
}

// Backend settings left by test runs that were killed before they could
// remove them; they name a process that no longer runs.
void RemoveStaleBackendConfigs() {
  QDir folder(QString::fromLatin1(BackendConfigFolder));
  const QString prefix = QStringLiteral("cups-pdf-") + QLatin1String(QueuePrefix);
  for (const QString& name : folder.entryList({prefix + QStringLiteral("*.conf")}, QDir::Files)) {
    bool number = false;
    const pid_t pid = name.mid(prefix.size()).chopped(5).toInt(&number);
    if (number && pid > 0 && !ProcessRuns(pid)) folder.remove(name);
  }
}

// AppArmor's profile for the backend, when enforced, lets it read no settings
// but /etc/cups/cups-pdf.conf, so a queue of its own could not have its own
// output folder.
bool BackendConfinedByAppArmor() {
  QFile profiles(QStringLiteral("/sys/kernel/security/apparmor/profiles"));
  if (!profiles.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : profiles.readAll().split('\n'))
    if (line.startsWith(QByteArray(PdfBackend) + ' ') && line.contains("(enforce)")) return true;
  return false;
}

}  // namespace

QByteArray RunTool(const QString& program, const QStringList& arguments, int* exitCode,
                   std::chrono::milliseconds timeout, QByteArray* errors) {
  QProcess process;
  // The tools' answers are read by their English texts.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  const bool finished = process.waitForStarted(5000) && process.waitForFinished(static_cast<int>(timeout.count()));
  if (!finished && process.state() != QProcess::NotRunning) {
    process.kill();
    process.waitForFinished(5000);
  }
  const bool ok = finished && process.exitStatus() == QProcess::NormalExit;
  if (exitCode) *exitCode = ok ? process.exitCode() : -1;
  if (errors) *errors = process.readAllStandardError() + (ok ? "" : process.errorString().toUtf8());
  return process.readAllStandardOutput();
}

std::string PrivateCups::Unavailable() {
  if (geteuid() != 0)
    return "a private cupsd needs root: cupsd runs the cups-pdf backend as root only when it runs as root itself "
           "(this test runs as uid " +
           std::to_string(geteuid()) + ")";
  struct Need {
    const char* path;
    const char* package;
  };
  const Need needs[] = {{Cupsd, "cups-daemon"},
                        {Lpadmin, "cups-client"},
                        {Lpstat, "cups-client"},
                        {PdfBackend, "printer-driver-cups-pdf"},
                        {PdfDriver, "printer-driver-cups-pdf"},
                        {"/usr/lib/cups/filter/pdftops", "cups-filters"},
                        {"/usr/bin/gs", "ghostscript"},
                        {"/usr/bin/pdfinfo", "poppler-utils"},
                        {"/usr/bin/pdftoppm", "poppler-utils"},
                        {"/usr/bin/pdftotext", "poppler-utils"}};
  for (const Need& need : needs)
    if (!QFileInfo::exists(QString::fromLatin1(need.path)))
      return std::string(need.path) + " is missing (package " + need.package + ", which scripts/setup installs)";
  if (!QFileInfo(QString::fromLatin1(BackendConfigFolder)).isDir())
    return std::string(BackendConfigFolder) + " is missing (package cups-common)";
  return {};
}

QString PrivateCups::BackendConfig() const {
  return QStringLiteral("%1/cups-pdf-%2.conf").arg(QLatin1String(BackendConfigFolder), queue_);
}

void PrivateCups::SetEnvironment(const char* name, const std::optional<QByteArray>& value) {
  if (!savedEnvironment_.contains(name))
    savedEnvironment_[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
  if (value)
    qputenv(name, *value);
  else
    qunsetenv(name);
}

std::string PrivateCups::Start() {
  // cupsd runs a backend as root only when the file is root's with mode 0700;
  // cups-pdf needs root to write its files as the job's owner.
  struct stat backend {};
  if (stat(PdfBackend, &backend) != 0 || backend.st_uid != 0 || (backend.st_mode & 07777) != 0700) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(backend.st_mode & 07777));
    return std::string(PdfBackend) +
           " must be owned by root with mode 0700 for cupsd to run it as root; it is owned by uid " +
           std::to_string(backend.st_uid) + " with mode " + mode;
  }

  if (BackendConfinedByAppArmor())
    return std::string("AppArmor confines ") + PdfBackend +
           " (enforce mode): it would read only /etc/cups/cups-pdf.conf and ignore the test queue's settings";

  // Under /tmp rather than $TMPDIR: cupsd runs its filters as user lp, which
  // must be able to reach the spool inside this folder.
  folder_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/trovix-cups-XXXXXX"));
  if (!folder_->isValid()) return "cannot create a temporary folder: " + folder_->errorString().toStdString();
  chmod(QFile::encodeName(folder_->path()).constData(), 0755);
  for (const char* sub : {"conf", "spool/tmp", "cache", "state", "log", "pdf", "pdf-spool"})
    if (!QDir().mkpath(Path(QString::fromLatin1(sub)))) return std::string("cannot create the folder ") + sub;

  const QString files = QStringLiteral(
                            "ServerRoot %1/conf\n"
                            "RequestRoot %1/spool\n"
                            "TempDir %1/spool/tmp\n"
                            "CacheDir %1/cache\n"
                            "StateDir %1/state\n"
                            "AccessLog %1/log/access_log\n"
                            "ErrorLog %1/log/error_log\n"
                            "PageLog %1/log/page_log\n"
                            "SystemGroup root\n")
                            .arg(folder_->path());
  // Only a socket in the folder: no network port, no browsing, and no
  // authentication for this private instance.
  const QString daemon = QStringLiteral(
                             "LogLevel debug\n"
                             "Listen %1/cups.sock\n"
                             "Browsing Off\n"
                             "WebInterface No\n"
                             "ErrorPolicy abort-job\n"
                             "DefaultAuthType None\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n"
                             "  JobPrivateAccess all\n  JobPrivateValues none\n"
                             "  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n"
                             "</Policy>\n")
                             .arg(folder_->path());
  if (!WriteText(Path(QStringLiteral("conf/cups-files.conf")), files) ||
      !WriteText(Path(QStringLiteral("conf/cupsd.conf")), daemon))
    return "cannot write cupsd's configuration";

  RemoveStaleBackendConfigs();
  queue_ = QLatin1String(QueuePrefix) + QString::number(getpid());
  // Label 2 puts the job's number into every file name, so that two jobs with
  // the same title give two files.
  const QString backendSettings = QStringLiteral(
                                      "Out %1/pdf\n"
                                      "Spool %1/pdf-spool\n"
                                      "Log %1/log\n"
                                      "LogType 3\n"
                                      "Grp root\n"
                                      "Label 2\n")
                                      .arg(folder_->path());
  backendConfigWritten_ = true;
  if (!WriteText(BackendConfig(), backendSettings)) return "cannot write " + BackendConfig().toStdString();

  SetEnvironment("CUPS_SERVER", QFile::encodeName(Path(QStringLiteral("cups.sock"))));
  SetEnvironment("CUPS_SERVERROOT", QFile::encodeName(Path(QStringLiteral("conf"))));
  // A destination named in the environment would win over the queue's default.
  SetEnvironment("LPDEST", std::nullopt);
  SetEnvironment("PRINTER", std::nullopt);

  cupsd_.setProgram(QString::fromLatin1(Cupsd));
  cupsd_.setArguments({QStringLiteral("-f"), QStringLiteral("-c"), Path(QStringLiteral("conf/cupsd.conf")),
                       QStringLiteral("-s"), Path(QStringLiteral("conf/cups-files.conf"))});
  // Into a file rather than a pipe that nobody reads while the tests run.
  cupsd_.setProcessChannelMode(QProcess::MergedChannels);
  cupsd_.setStandardOutputFile(Path(QStringLiteral("log/cupsd-output")));
  // The daemon ends with this process, also when a test crashes.
  cupsd_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
  cupsd_.start();
  if (!cupsd_.waitForStarted(10000)) return "cupsd did not start: " + cupsd_.errorString().toStdString();
  for (int tries = 0;; ++tries) {
    if (RunTool(QString::fromLatin1(Lpstat), {QStringLiteral("-r")}).contains("scheduler is running")) break;
    if (cupsd_.waitForFinished(100) || cupsd_.state() == QProcess::NotRunning)
      return "cupsd ended at once\n" + LastLines(Path(QStringLiteral("log/cupsd-output")), 20).toStdString() + Logs();
    if (tries == 150) return "cupsd did not answer within 15 seconds\n" + Logs();
  }

  int code = 0;
  QByteArray errors;
  // Ghostscript, the default renderer of the PDF-to-PostScript filter, turns
  // the text into Type 3 glyphs that carry no characters; pdftocairo keeps
  // the fonts, so the PDF that comes out still holds the printed text.
  RunTool(QString::fromLatin1(Lpadmin),
          {QStringLiteral("-p"), queue_, QStringLiteral("-E"), QStringLiteral("-v"),
           QStringLiteral("cups-pdf:/") + queue_, QStringLiteral("-P"), QString::fromLatin1(PdfDriver),
           QStringLiteral("-o"), QStringLiteral("pdftops-renderer-default=pdftocairo")},
          &code, std::chrono::seconds(30), &errors);
  if (code != 0) return "lpadmin could not add the queue: " + errors.toStdString() + Logs();
  RunTool(QString::fromLatin1(Lpadmin), {QStringLiteral("-d"), queue_}, &code, std::chrono::seconds(30), &errors);
  if (code != 0) return "lpadmin could not make the queue the default: " + errors.toStdString() + Logs();
  const QByteArray defaultDestination = RunTool(QString::fromLatin1(Lpstat), {QStringLiteral("-d")}).trimmed();
  if (!defaultDestination.endsWith(": " + queue_.toUtf8()))
    return "the queue is not the default destination (a Default in ~/.cups/lpoptions?): " +
           defaultDestination.toStdString();
  return {};
}

PrivateCups::~PrivateCups() {
  if (cupsd_.state() != QProcess::NotRunning) {
    cupsd_.terminate();
    if (!cupsd_.waitForFinished(10000)) {
      cupsd_.kill();
      cupsd_.waitForFinished(5000);
    }
  }
  if (backendConfigWritten_) QFile::remove(BackendConfig());
  for (const auto& [name, value] : savedEnvironment_) {
    if (value)
      qputenv(name.c_str(), *value);
    else
      qunsetenv(name.c_str());
  }
}

QStringList PrivateCups::Pdfs() const {
  QStringList pdfs;
  const QDir out(Path(QStringLiteral("pdf")));
  for (const QString& name : out.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
    pdfs << out.filePath(name);
  return pdfs;
}

int PrivateCups::EndedJobs() const {
  return CountLines(RunTool(QString::fromLatin1(Lpstat),
                            {QStringLiteral("-W"), QStringLiteral("completed"), QStringLiteral("-o"), queue_}));
}

bool PrivateCups::WaitForJobs(int ended, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const bool unfinished = CountLines(RunTool(QString::fromLatin1(Lpstat), {QStringLiteral("-o"), queue_})) > 0;
    if (!unfinished && EndedJobs() >= ended) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    usleep(100000);
  }
}

std::string PrivateCups::Logs() const {
  if (!folder_) return {};
  return "\n" + (LastLines(Path(QStringLiteral("log/error_log")), 30) + QLatin1Char('\n') +
                 LastLines(Path(QStringLiteral("log/cups-pdf-%1_log").arg(queue_)), 15))
                    .toStdString();
}

}  // namespace trovix::test
