// The render tool's input: a file of element lines cut into the program's
// blocks reports each line that does not decode by its line in the file,
// whichever line ends it uses and wherever a block boundary falls; a
// capture reports the line of the rx record that held it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/input_file.h"
#include "platform/capture_format.h"
#include "tools/render/render_input.h"

namespace {

constexpr char kGood[] = "$20 $4a $60 $54 $69 $4c $66 $48";   // a polyline
constexpr char kBad[] = "$20 $4G";                            // does not decode
const char* const kEnds[] = {"\r\n", "\n", "\r"};

struct Fed {
  std::vector<int> reported;
  int appended = 0;
  int paints = 0;
  std::size_t blocks = 0;
};

Fed FeedAll(const std::string& text) {
  resetInputFile();
  std::vector<demo::Block> blocks;
  std::string error;
  EXPECT_TRUE(demo::ReadInput(text, "in.txt", &blocks, &error)) << error;
  Fed fed;
  demo::Collector c([&](int line) { fed.reported.push_back(line); }, [&] { ++fed.paints; });
  for (const demo::Block& b : blocks) {
    EXPECT_LE(b.bytes.size(), demo::kMaxBlock);
    c.Feed(b);
  }
  fed.appended = c.Appended();
  fed.blocks = blocks.size();
  EXPECT_EQ(c.Skipped(), static_cast<int>(fed.reported.size()));
  return fed;
}

TEST(RenderInput, BadLinesAreReportedByTheirLineAcrossBlocks) {
  // Far more than one block; every seventh line is bad, line ends rotate.
  std::string text;
  std::vector<int> bad;
  int good = 0;
  for (int line = 1; line <= 600; ++line) {
    const bool isBad = line % 7 == 3;
    text += isBad ? kBad : kGood;
    text += kEnds[line % 3];
    if (isBad) bad.push_back(line);
    else ++good;
  }
  ASSERT_GT(text.size(), 5 * demo::kMaxBlock);
  const Fed fed = FeedAll(text);
  EXPECT_EQ(fed.reported, bad);
  EXPECT_EQ(fed.appended, good);
  EXPECT_EQ(fed.paints, static_cast<int>(fed.blocks));   // one paint a block, as the program reads
}

TEST(RenderInput, ALastLineWithoutItsEndIsNotDecoded) {
  // The program waits for a line's end: a file that stops mid-line leaves
  // that line unsent, as it would be on the port.
  const Fed fed = FeedAll(std::string(kGood) + "\n" + kBad);
  EXPECT_TRUE(fed.reported.empty());
  EXPECT_EQ(fed.appended, 1);
}

TEST(RenderInput, CaptureReportsTheRecordsLine) {
  const std::string text = std::string(platform_capture::kHeader) +
                           "\n0 open /dev/pts/1\n"
                           "3 rx " +
                           kGood + "\\r" + kBad +
                           "\\r\n"   // line 3: bad in the middle
                           "4 tx \\x11\n"
                           "9 rx " +
                           kGood + "\\r\n";
  const Fed fed = FeedAll(text);
  EXPECT_EQ(fed.reported, std::vector<int>{3});
  EXPECT_EQ(fed.appended, 2);
}

}   // namespace

namespace {

TEST(RenderInput, AHashFirstIsACaptureHeaderOrNotACapture) {
  struct Case {
    const char* first;   // the first line
    bool capture;
  };
  const Case cases[] = {
      {"# tellurix capture 1", true},
      {"# tellurix capture 1\r", true},   // written on another system
      {"# tellurix capture 2", false},
      {"# tellurix capture 1 ", false},
      {"# Tellurix capture 1", false},
      {"#", false},
  };
  for (const Case& c : cases) {
    const std::string text = std::string(c.first) + "\n0 rx " + kGood + "\\r\n";
    std::vector<demo::Block> blocks;
    std::string error;
    EXPECT_EQ(demo::ReadInput(text, "in.cap", &blocks, &error), c.capture) << c.first;
    EXPECT_EQ(error.rfind("in.cap:1: not a capture", 0), c.capture ? std::string::npos : 0u)
        << c.first << ": " << error;
    EXPECT_EQ(blocks.size(), c.capture ? 1u : 0u) << c.first;
  }
}

TEST(RenderInput, ACaptureCutInItsLastRecordGivesTheRecordsBeforeIt) {
  const std::string text = std::string(platform_capture::kHeader) + "\n3 rx " + kGood +
                           "\\r\n9 rx " + kGood + "\\x4";
  std::vector<demo::Block> blocks;
  std::string error;
  std::string warning;
  ASSERT_TRUE(demo::ReadInput(text, "in.cap", &blocks, &error, &warning)) << error;
  EXPECT_EQ(warning,
            "in.cap:3: the last line has no line end (the capture was cut short); dropped");
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].bytes, std::string(kGood) + "\r");
}

}   // namespace
