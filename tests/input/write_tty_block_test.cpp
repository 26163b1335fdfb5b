// The line collector on the real platform: a test window whose paint
// replays the display list, as the main window's does, so every block's
// records are seen replayed by the paint the collector forces.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "input/input_file.h"
#include "platform/platform.h"
#include "platform/testing/testing.h"
#include "tests/input/recording_decoder.h"
#include "tests/input/ring_support.h"
#include "tty/tty.h"
#include "windraw/screen.h"

namespace input_test {
namespace {

using Records = std::vector<std::string>;

struct Paint {
  RECT rcPaint;
  BOOL fErase;
  Records replayed;
};

std::vector<Paint> paints;
bool replayInPaint = true;   // false: the window paints without replaying

LRESULT TestWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PAINT) return DefWindowProc(hWnd, msg, wParam, lParam);
  PAINTSTRUCT ps{};
  BeginPaint(hWnd, &ps);
  if (replayInPaint) readInputFile();
  paints.push_back({ps.rcPaint, ps.fErase, TakeDecoded()});
  EndPaint(hWnd, &ps);
  return 0;
}

constexpr char kClassName[] = "InputTestWindow";
constexpr int kClientWidth = 400;
constexpr int kClientHeight = 300;
TTYINFO ttyInfo;   // only its address matters: the window carries a record

class LineCollector : public ::testing::Test {
 protected:
  void SetUp() override {
    tlrx_test::ResetPlatform();
    WNDCLASS wc{};
    wc.lpfnWndProc = TestWndProc;
    wc.cbWndExtra = 2;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kClassName;
    RegisterClass(&wc);
    hWnd = CreateWindow(kClassName, "test", WS_OVERLAPPEDWINDOW, 0, 0, kClientWidth, kClientHeight,
                        0, 0, 0, nullptr);
    ASSERT_NE(hWnd, 0);
    SetWindowWord(hWnd, GWW_NPTTYINFO, reinterpret_cast<std::uintptr_t>(&ttyInfo));
    ShowWindow(hWnd, SW_SHOW);
    tlrx_test::PumpMessages();
    lcdBoarderRect = {0, 0, 250, 190};
    buildBuf[0] = 0;
    ClearRing();
    paints.clear();
    replayInPaint = true;
  }
  void TearDown() override {
    buildBuf[0] = 0;
    ClearRing();
    tlrx_test::ResetPlatform();
  }
  BOOL Feed(const std::string& block) {
    return WriteTTYBlock(hWnd, reinterpret_cast<const unsigned char*>(block.data()),
                         static_cast<int>(block.size()));
  }
  Records AllReplayed() const {
    Records all;
    for (const auto& p : paints) all.insert(all.end(), p.replayed.begin(), p.replayed.end());
    return all;
  }
  HWND hWnd = 0;
};

TEST_F(LineCollector, OnePaintReplaysEveryRecordOfTheBlock) {
  EXPECT_EQ(Feed("$30$34\r\n$20$40$40$4a$4a\r"), TRUE);
  ASSERT_EQ(paints.size(), 1u);
  EXPECT_EQ(paints[0].replayed, (Records{"04", "\x20\x40\x40\x4a\x4a"}));
  // Only the LCD area is painted, over the old picture.
  EXPECT_EQ(paints[0].rcPaint.left, lcdBoarderRect.left);
  EXPECT_EQ(paints[0].rcPaint.top, lcdBoarderRect.top);
  EXPECT_EQ(paints[0].rcPaint.right, lcdBoarderRect.right);
  EXPECT_EQ(paints[0].rcPaint.bottom, lcdBoarderRect.bottom);
  EXPECT_EQ(paints[0].fErase, FALSE);
  EXPECT_EQ(fposrewind, 0u);
  EXPECT_EQ(fposwrite, 9u);
}

struct BlocksCase {
  const char* what;
  std::vector<std::string> blocks;
  Records records;   // every record replayed, in order
};

using namespace std::string_literals;

const BlocksCase kBlockCases[] = {
    {"line split over two blocks", {"$30$3", "4\r"}, {"04"}},
    {"NUL inside an escape",
     {"$30$3\0"s
      "4\r"},
     {"04"}},
    {"NULs inside escapes across blocks",
     {"$\0"s,
      "\0"s
      "3\0"s
      "0$"s,
      "\0\0"s
      "3\0"s
      "4\0\r"s},
     {"04"}},
    {"CR LF is one line end", {"$41\r\n$42\r\n"}, {"A", "B"}},
    {"LF alone ends a line", {"$41\n$42\n"}, {"A", "B"}},
    {"empty lines carry nothing", {"\r\n\r\r\n\n", "\n\r"}, {}},
    {"plain text gives an empty record", {"hello there\r"}, {""}},
    {"lone comment gives an empty record", {"/* $41\r"}, {""}},
    {"malformed line is dropped", {"$3G$41\r$30$34\r"}, {"04"}},
    {"lone $ at the line end is dropped", {"$41$\r$42\r"}, {"B"}},
    {"$00 ends the record", {"$30$00$41\r"}, {"0"}},
    {"0xFF survives",
     {"$30$ff$41\r"},
     {"0\xff"
      "A"}},
    {"partial line waits for its end", {"$41", "$42", ""}, {}},
};

TEST_F(LineCollector, BlocksGiveTheirRecords) {
  for (const auto& c : kBlockCases) {
    buildBuf[0] = 0;
    ClearRing();
    paints.clear();
    for (const auto& b : c.blocks) EXPECT_EQ(Feed(b), TRUE) << c.what;
    EXPECT_EQ(AllReplayed(), c.records) << c.what;
    // Every block is followed by its paint, complete line or not.
    EXPECT_EQ(paints.size(), c.blocks.size()) << c.what;
  }
}

TEST_F(LineCollector, NoRecordNoWorkAndNoPaint) {
  SetWindowWord(hWnd, GWW_NPTTYINFO, 0);
  EXPECT_EQ(Feed("$30$34\r$3"), FALSE);
  EXPECT_EQ(fposwrite, 0u);
  EXPECT_TRUE(paints.empty());
  EXPECT_EQ(buildBuf[0], 0);   // nothing was collected either
  SetWindowWord(hWnd, GWW_NPTTYINFO, reinterpret_cast<std::uintptr_t>(&ttyInfo));
  EXPECT_EQ(Feed("4\r"), TRUE);
  EXPECT_EQ(AllReplayed(), (Records{""}));
}

// A line keeps its first 2000 characters; the rest up to the line end is lost.
struct LimitCase {
  std::size_t filler;   // plain characters between "$30$34" and a final "$41"
  Records records;
};
const LimitCase kLimitCases[] = {
    {TTY_LINE_SIZE - 9, {"04A"}},   // the $41 ends at character 2000
    {TTY_LINE_SIZE - 8, {}},        // "$4" kept, "1" lost: malformed
    {TTY_LINE_SIZE - 7, {}},        // a lone "$" kept: malformed
    {TTY_LINE_SIZE - 6, {"04"}},    // the whole $41 lost
    {1000000, {"04"}},              // a line of a megabyte
};

TEST_F(LineCollector, LongLinesKeepTheirFirst2000Characters) {
  for (const auto& c : kLimitCases) {
    for (std::size_t blockSize : {std::size_t{TTY_BLOCK_SIZE}, std::size_t{7}, std::size_t{0}}) {
      if (blockSize == 7 && c.filler > TTY_BLOCK_SIZE) continue;   // a paint per 7 bytes: too many
      buildBuf[0] = 0;
      ClearRing();
      paints.clear();
      const std::string line = "$30$34" + std::string(c.filler, 'x') + "$41\r";
      if (blockSize == 0) {
        Feed(line);   // one huge block
      } else {
        for (std::size_t at = 0; at < line.size(); at += blockSize)
          Feed(line.substr(at, blockSize));
      }
      EXPECT_EQ(AllReplayed(), c.records) << c.filler << " filler, blocks of " << blockSize;
      Feed("$42\r");   // and the next line is unharmed
      EXPECT_EQ(paints.back().replayed, (Records{"B"}));
    }
  }
}

TEST_F(LineCollector, LineOfAMegabyteOfEscapesIsDropped) {
  std::string line;
  for (int i = 0; i < 350000; ++i) line += "$41";
  line += "\r$30$34\r";
  for (std::size_t at = 0; at < line.size(); at += TTY_BLOCK_SIZE)
    Feed(line.substr(at, TTY_BLOCK_SIZE));
  EXPECT_EQ(AllReplayed(), (Records{"04"}));   // 666 escapes kept: more than a record holds
}

TEST_F(LineCollector, BlockFullOfNulsCarriesNothing) {
  const std::string nuls(TTY_BLOCK_SIZE, '\0');
  Feed("$30$3");
  for (int i = 0; i < 10; ++i) Feed(nuls);
  Feed("4\r");
  Feed(nuls);
  EXPECT_EQ(AllReplayed(), (Records{"04"}));
  EXPECT_EQ(paints.size(), 13u);   // one paint per block
  EXPECT_EQ(fposwrite, 3u);
}

// The window stops replaying (say, it is hidden) while the host keeps
// sending: far more than the ring holds piles up; the first real paint shows
// only whole records, up to the newest.
TEST_F(LineCollector, RecordsOverflowingTheRingReplayWhole) {
  replayInPaint = false;
  Records sent;
  std::string block;
  for (std::size_t i = 0; i < 1000; ++i) {
    const std::string r = Numbered(i, 60);
    sent.push_back(r);
    for (unsigned char ch : r) {
      char esc[4];
      std::snprintf(esc, sizeof esc, "$%02x", ch);
      block += esc;
    }
    block += '\r';
    if (block.size() > TTY_BLOCK_SIZE - 200) {
      Feed(block);
      block.clear();
    }
  }
  Feed(block);
  EXPECT_EQ(AllReplayed(), Records{});
  replayInPaint = true;
  InvalidateRect(hWnd, nullptr, FALSE);
  UpdateWindow(hWnd);
  const Records got = paints.back().replayed;
  const std::size_t recordBytes = 61, total = sent.size() * recordBytes;
  Records whole{"04"};   // records were lost: a cleared LCD first
  for (std::size_t i = 0; i < sent.size(); ++i)
    if (i * recordBytes > total - kTestRingBytes) whole.push_back(sent[i]);
  EXPECT_EQ(got, whole);
  EXPECT_LE(longestDecoded, std::size_t{INPUT_RECORD_MAX});
}

}   // namespace
}   // namespace input_test
