/*
 * Tests building and installing an application manifest next to the executable. ManifestText fills
 * ManifestTemplate with the executable name, a four-part version and a description, and
 * ApplyVisualStyles drives a ManifestServices object: it initialises common controls, writes the
 * manifest if none exists, marks it hidden and system, then starts the program again with the same
 * arguments and ends this process. FakeManifestServices records each call into one string so the
 * tests can check the exact order.
 */
#include "support/core/modXPStyle.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace trovix {
namespace {

TEST(ManifestTest, TemplateIs643CharactersOf22CrLfLines) {
  const std::string text = ManifestTemplate();
  EXPECT_EQ(text.size(), 643u);
  std::size_t lines = 0;
  // Counts CRLF pairs; 22 of them in 643 characters, the last one ending the closing tag.
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) {
    ++lines;
  }
  EXPECT_EQ(lines, 22u);
  EXPECT_EQ(text.substr(text.size() - 13), "</assembly>\r\n");
  // Only the first line ending is checked here for being CR followed by LF.
  EXPECT_EQ(text.find('\n'), text.find('\r') + 1);
}

TEST(ManifestTest, FilledTextIsExact) {
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?> \r\n"
      "<assembly \r\n"
      "   xmlns=\"urn:schemas-microsoft-com:asm.v1\" \r\n"
      "   manifestVersion=\"1.0\">\r\n"
      "<assemblyIdentity \r\n"
      "    processorArchitecture=\"x86\" \r\n"
      "    version=\"1.1.45.0\"\r\n"
      "    type=\"win32\"\r\n"
      "    name=\"Trovix.exe\"/>\r\n"
      "    <description>Enhanced File Search and Replace</description>\r\n"
      "    <dependency>\r\n"
      "    <dependentAssembly>\r\n"
      "    <assemblyIdentity\r\n"
      "         type=\"win32\"\r\n"
      "         name=\"Microsoft.Windows.Common-Controls\"\r\n"
      "         version=\"6.0.0.0\"\r\n"
      "         publicKeyToken=\"6595b64144ccf1df\"\r\n"
      "         language=\"*\"\r\n"
      "         processorArchitecture=\"x86\"/>\r\n"
      "    </dependentAssembly>\r\n"
      "    </dependency>\r\n"
      "</assembly>\r\n";
  // Every line ends in CRLF, and some keep a space just before it.
  EXPECT_EQ(ManifestText("Trovix.exe", ManifestVersion(1, 1, 45), "Enhanced File Search and Replace"), expected);
}

TEST(ManifestTest, PlaceholdersAreFilledInOrderAndUnescaped) {
  // The name is filled first, so a name holding the next placeholder gets it filled too.
  const std::string text = ManifestText("EXEVERSION.exe", "9.9.9.0", "A & <B>");
  // The name is filled before the version, so a name containing the version placeholder ends up
  // with the version inside it.
  EXPECT_NE(text.find("name=\"9.9.9.0.exe\"/>"), std::string::npos);
  // The description goes in as given, with no XML escaping.
  EXPECT_NE(text.find("<description>A & <B></description>"), std::string::npos);
  EXPECT_EQ(text.find("EXE"), std::string::npos);
}

TEST(ManifestTest, VersionPutsTheRevisionThird) {
  // The revision goes third and the fourth part is 0.
  EXPECT_EQ(ManifestVersion(1, 1, 45), "1.1.45.0");
  EXPECT_EQ(ManifestVersion(2, 0, 7), "2.0.7.0");
}

TEST(ManifestTest, RestartCommandLineKeepsTheArguments) {
  EXPECT_EQ(RestartCommandLine("/opt/tools", "Trovix", "a b"), "/opt/tools/Trovix.exe a b");
  EXPECT_EQ(RestartCommandLine("/opt/tools", "Trovix", ""), "/opt/tools/Trovix.exe ");
  // A folder with a space makes the executable path quoted; the arguments follow after one space,
  // so empty arguments leave a trailing space.
  EXPECT_EQ(RestartCommandLine("/opt/my tools", "Trovix", "a"), "\"/opt/my tools/Trovix.exe\" a");
  EXPECT_EQ(ManifestPath("/opt/tools", "Trovix"), "/opt/tools/Trovix.exe.manifest");
}

/// Records every file and process operation into one story.
class FakeManifestServices final : public ManifestServices {
 public:
  std::string arguments = "a b";
  bool writable = true;
  bool canStart = true;
  std::map<std::string, std::string> files;
  std::string story;

  void InitCommonControls() override { story += "init;"; }
  std::string ExecutableFolder() const override { return "/opt/tools"; }
  std::string ExecutableBaseName() const override { return "Trovix"; }
  std::string FileDescription() const override { return "Enhanced File Search and Replace"; }
  std::string CommandLineArguments() const override { return arguments; }
  // A path counts as existing only after a successful WriteFile or when a test puts it in files.
  bool FileExists(const std::string& path) const override { return files.contains(path); }
  bool WriteFile(const std::string& path, std::string_view bytes) override {
    // The write attempt is recorded even when it fails.
    story += "write " + path + ";";
    if (!writable) {
      return false;
    }
    files[path] = std::string(bytes);
    return true;
  }
  void SetHiddenSystem(const std::string& path) override { story += "hide " + path + ";"; }
  bool StartProcess(const std::string& commandLine) override {
    story += "start " + commandLine + ";";
    // Set canStart to false to make the restart fail.
    return canStart;
  }
  void EndProcess() override { story += "end;"; }
};

constexpr const char* Path = "/opt/tools/Trovix.exe.manifest";

TEST(ApplyVisualStylesTest, FirstStartWritesOnceThenRestartsWithTheSameArguments) {
  FakeManifestServices services;
  EXPECT_EQ(ApplyVisualStyles(services), ManifestOutcome::Restarted);
  EXPECT_EQ(services.story,
            "init;write /opt/tools/Trovix.exe.manifest;hide /opt/tools/Trovix.exe.manifest;"
            "start /opt/tools/Trovix.exe a b;end;");
  // The written manifest uses the base name plus ".exe", the version with the revision third and
  // the file description.
  EXPECT_EQ(services.files[Path], ManifestText("Trovix.exe", "1.1.45.0", "Enhanced File Search and Replace"));

  // The new instance finds the file and starts normally.
  services.story.clear();
  EXPECT_EQ(ApplyVisualStyles(services), ManifestOutcome::AlreadyPresent);
  // Once the manifest exists, only common controls are initialised.
  EXPECT_EQ(services.story, "init;");
}

TEST(ApplyVisualStylesTest, WithoutArgumentsTheCommandLineEndsInASpace) {
  FakeManifestServices services;
  services.arguments.clear();
  ApplyVisualStyles(services);
  EXPECT_NE(services.story.find("start /opt/tools/Trovix.exe ;"), std::string::npos);
}

TEST(ApplyVisualStylesTest, AnExistingManifestIsNeverRewritten) {
  FakeManifestServices services;
  services.files[Path] = "old";
  EXPECT_EQ(ApplyVisualStyles(services), ManifestOutcome::AlreadyPresent);
  // The existing content is left as it is even though it is not a manifest.
  EXPECT_EQ(services.files[Path], "old");
}

TEST(ApplyVisualStylesTest, AnUnwritableFolderNeverRestarts) {
  FakeManifestServices services;
  services.writable = false;
  for (int start = 0; start < 2; ++start) {
    services.story.clear();
    EXPECT_EQ(ApplyVisualStyles(services), ManifestOutcome::NotWritten);
    // When the write fails nothing is hidden or started, so each later start tries the write again
    // and then carries on.
    EXPECT_EQ(services.story, "init;write /opt/tools/Trovix.exe.manifest;");
  }
}

TEST(ApplyVisualStylesTest, AFailedRestartLetsThisInstanceGoOn) {
  FakeManifestServices services;
  services.canStart = false;
  EXPECT_EQ(ApplyVisualStyles(services), ManifestOutcome::RestartFailed);
  // When StartProcess fails, EndProcess is not called and the written manifest stays, so the next
  // start finds it.
  EXPECT_EQ(services.story.find("end;"), std::string::npos);
  EXPECT_TRUE(services.FileExists(Path));
}

}  // namespace
}  // namespace trovix
