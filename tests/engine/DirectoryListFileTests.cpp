/*
 * Round-trips folder names through DirectoryListWriter and DirectoryListReader, and checks that
 * the writer refuses a path that is a symbolic link.
 */
#include <gtest/gtest.h>

#include "TempFolder.h"
#include "engine/DirectoryListFile.h"

namespace trovix {
namespace {

TEST(DirectoryListFile, EveryFolderReadsBackExactly) {
  test::TempFolder dir;
  // Separators, CR LF and LF inside a name, a leading percent, a literal "%25", invalid UTF-8, a
  // leading dash and the empty string must all come back byte for byte, in order.
  const std::vector<std::string> folders = {"/plain/path",
                                            "/with,comma",
                                            "/with\r\ncrlf",
                                            "/line\nfeed",
                                            "%starts-with-percent",
                                            "/per%25cent",
                                            "/bad\xff\xfe utf8",
                                            "/-dash",
                                            ""};
  const std::string path = dir / "list.tvq";
  ErrorInfo error;
  DirectoryListWriter writer;
  ASSERT_TRUE(writer.Open(path, error));
  for (const std::string& f : folders) ASSERT_TRUE(writer.WriteLine(f, error));
  ASSERT_TRUE(writer.Close(error));
  // 13 bytes are the 11 of "/plain/path" plus CR LF, so lines end in CR LF and a plain path is
  // stored unescaped.
  EXPECT_EQ(test::ReadFile(path).substr(0, 13), "/plain/path\r\n") << "plain paths are written as they are";

  DirectoryListReader reader;
  ASSERT_TRUE(reader.Open(path, error));
  std::vector<std::string> back;
  while (auto line = reader.NextLine(error)) back.push_back(*line);
  EXPECT_EQ(back, folders);
}

TEST(DirectoryListFile, RefusesToWriteThroughASymbolicLink) {
  test::TempFolder dir;
  const std::string target = dir.Write("target", "keep");
  const std::string link = dir / "list.tvq";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  DirectoryListWriter writer;
  ErrorInfo error;
  EXPECT_FALSE(writer.Open(link, error));
  // The target's content must stay as it was, so the link was not followed.
  EXPECT_EQ(test::ReadFile(target), "keep");
}

}  // namespace
}  // namespace trovix
