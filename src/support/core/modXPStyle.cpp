#include "support/core/modXPStyle.h"

#include "platform/core/CodePage.h"
#include "platform/core/ProgramVersion.h"

#include <array>

namespace trovix {

namespace {

constexpr std::string_view LineEnd = "\r\n";
constexpr std::string_view ManifestSuffix = ".exe.manifest";
constexpr std::string_view ExeSuffix = ".exe";
constexpr char PathSeparator = '/';

constexpr std::string_view NamePlaceholder = "EXENAME";
constexpr std::string_view VersionPlaceholder = "EXEVERSION";
constexpr std::string_view DescriptionPlaceholder = "EXEDESCRIBTION";

// Trailing spaces on some lines are part of the text.
constexpr std::array<std::string_view, 22> ManifestLines = {
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?> )",
    R"(<assembly )",
    R"(   xmlns="urn:schemas-microsoft-com:asm.v1" )",
    R"(   manifestVersion="1.0">)",
    R"(<assemblyIdentity )",
    R"(    processorArchitecture="x86" )",
    R"(    version="EXEVERSION")",
    R"(    type="win32")",
    R"(    name="EXENAME"/>)",
    R"(    <description>EXEDESCRIBTION</description>)",
    R"(    <dependency>)",
    R"(    <dependentAssembly>)",
    R"(    <assemblyIdentity)",
    R"(         type="win32")",
    R"(         name="Microsoft.Windows.Common-Controls")",
    R"(         version="6.0.0.0")",
    R"(         publicKeyToken="6595b64144ccf1df")",
    R"(         language="*")",
    R"(         processorArchitecture="x86"/>)",
    R"(    </dependentAssembly>)",
    R"(    </dependency>)",
    R"(</assembly>)",
};

void ReplaceAll(std::string& text, std::string_view placeholder, std::string_view value) {
  std::size_t at = 0;
  while ((at = text.find(placeholder, at)) != std::string::npos) {
    text.replace(at, placeholder.size(), value);
    at += value.size();
  }
}

// Quoted only when needed, so that a folder with spaces cannot be read as a shorter
// program path followed by arguments.
std::string CommandLineProgram(std::string_view program) {
  if (program.find_first_of(" \t") == std::string_view::npos) {
    return std::string(program);
  }
  return "\"" + std::string(program) + "\"";
}

}  // namespace

std::string ManifestTemplate() {
  std::string text;
  for (std::string_view line : ManifestLines) {
    text += line;
    text += LineEnd;
  }
  return text;
}

std::string ManifestText(std::string_view exeName, std::string_view version, std::string_view description) {
  std::string text = ManifestTemplate();
  ReplaceAll(text, NamePlaceholder, exeName);
  ReplaceAll(text, VersionPlaceholder, version);
  ReplaceAll(text, DescriptionPlaceholder, description);
  return text;
}

std::string ManifestVersion(int major, int minor, int revision) {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(revision) + ".0";
}

std::string ManifestPath(std::string_view folder, std::string_view baseName) {
  return std::string(folder) + PathSeparator + std::string(baseName) + std::string(ManifestSuffix);
}

std::string RestartCommandLine(std::string_view folder, std::string_view baseName, std::string_view arguments) {
  const std::string program = std::string(folder) + PathSeparator + std::string(baseName) + std::string(ExeSuffix);
  return CommandLineProgram(program) + " " + std::string(arguments);
}

ManifestOutcome ApplyVisualStyles(ManifestServices& services) {
  services.InitCommonControls();
  const std::string folder = services.ExecutableFolder();
  const std::string baseName = services.ExecutableBaseName();
  const std::string path = ManifestPath(folder, baseName);
  if (services.FileExists(path)) {
    return ManifestOutcome::AlreadyPresent;
  }

  const std::string text =
      ManifestText(baseName + std::string(ExeSuffix), ManifestVersion(VersionMajor, VersionMinor, VersionRevision),
                   services.FileDescription());
  const bool written = services.WriteFile(path, CodePage::System().FromUtf8(text));
  if (written) {
    services.SetHiddenSystem(path);
  }
  // The new instance would look for the same file; if this one cannot find it, neither
  // would that one, and each would start the next.
  if (!written || !services.FileExists(path)) {
    return ManifestOutcome::NotWritten;
  }

  if (!services.StartProcess(RestartCommandLine(folder, baseName, services.CommandLineArguments()))) {
    return ManifestOutcome::RestartFailed;
  }
  services.EndProcess();
  return ManifestOutcome::Restarted;
}

void ApplyVisualStyles() {
  // Linux reads no application manifests, and Qt draws every widget in the desktop's style
  // as soon as the application object exists: there is nothing to write, register or restart.
}

}  // namespace trovix
