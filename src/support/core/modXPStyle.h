#pragma once

#include <string>
#include <string_view>

namespace trovix {

/// The file and process operations the visual-style manifest writer relies on.
class ManifestServices {
 public:
  virtual ~ManifestServices() = default;
  /// Prepares the system's standard controls to draw in the desktop's style.
  virtual void InitCommonControls() = 0;
  /// The folder of the running executable, without a trailing separator.
  virtual std::string ExecutableFolder() const = 0;
  /// The running executable's file name without its extension.
  virtual std::string ExecutableBaseName() const = 0;
  /// The program's file description from its version information.
  virtual std::string FileDescription() const = 0;
  /// The arguments this instance received, as the text after the program's own name.
  virtual std::string CommandLineArguments() const = 0;
  /// True when the file exists, whatever its hidden, system or read-only attributes.
  virtual bool FileExists(const std::string& path) const = 0;
  /// Creates or replaces the file with exactly these bytes; false when that failed.
  virtual bool WriteFile(const std::string& path, std::string_view bytes) = 0;
  /// Marks the file hidden and system where the platform has such attributes.
  virtual void SetHiddenSystem(const std::string& path) = 0;
  /// Starts a process from a command line, shown normally, without waiting; false on failure.
  virtual bool StartProcess(const std::string& commandLine) = 0;
  /// Ends the current process at once.
  virtual void EndProcess() = 0;
};

/// What a call of ApplyVisualStyles did.
enum class ManifestOutcome {
  AlreadyPresent,  ///< the manifest was there; start-up goes on
  Restarted,       ///< written; a new instance started and this one was ended
  NotWritten,      ///< the manifest could not be written; start-up goes on without it
  RestartFailed,   ///< written, but no new instance started; start-up goes on
};

/// The manifest's 22 lines, each ending in CR LF, with its three placeholders unfilled.
std::string ManifestTemplate();

/// The manifest text for an executable name (with ".exe"), identity version and description.
std::string ManifestText(std::string_view exeName, std::string_view version, std::string_view description);

/// The identity version "major.minor.revision.0".
std::string ManifestVersion(int major, int minor, int revision);

/// Where the manifest lives: folder, separator, base name and ".exe.manifest".
std::string ManifestPath(std::string_view folder, std::string_view baseName);

/// The command line that starts the program again with the same arguments.
std::string RestartCommandLine(std::string_view folder, std::string_view baseName, std::string_view arguments);

/// Writes the manifest beside the executable unless it is there, then starts a new instance
/// with the same arguments and ends this one. A new instance is started only when the
/// manifest can be found again after writing, so an instance that cannot write it never
/// restarts itself over and over. No failure is reported.
ManifestOutcome ApplyVisualStyles(ManifestServices& services);

/// Start-up step of the main window. Where the platform reads no application manifests
/// (Linux) it only prepares the desktop style; nothing is written and nothing restarts.
void ApplyVisualStyles();

}  // namespace trovix
