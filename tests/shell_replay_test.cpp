/*
 * Checks the text format of recorded input in both directions: hand-written texts are parsed and
 * compared with the expected frames or refusals, and frames put out by the writer are read back. A
 * file is read by taking the header once and then one frame per call, until the reader returns 0
 * at the end or a negative number for a refusal. The line counter and the idle state pass through
 * all calls for one file and must start at zero for the next one.
 */
#include "shell/replay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The text is written by its length, so NUL bytes inside it reach the reader. The rewind is needed
// both to read from the start and because a stream must be repositioned between writing and
// reading. The temporary file disappears when the caller closes it.
FILE *text_file(const std::string &text) {
  FILE *f = tmpfile();
  fwrite(text.data(), 1, text.size(), f);
  rewind(f);
  return f;
}

// Returns the frames read before the end or the first refusal. A refusal is put in *error as
// "LINE: reason"; on success *error is left alone, so callers pass in an empty string.
std::vector<ReplayFrame> read_all(const std::string &text, uint32_t *seed, std::string *error) {
  std::vector<ReplayFrame> frames;
  FILE *f = text_file(text);
  int line = 0;
  // Carried from call to call because one "idle N" line is handed out as N separate frames.
  ReplayIdle idle = {};
  char err[256] = "";
  if (!replay_read_header(f, seed, &line, err, sizeof err)) {
    *error = std::to_string(line) + ": " + err;
    fclose(f);
    return frames;
  }
  // Static storage outlives the call, so the frame is cleared to keep the previous text's values
  // out of this one.
  static ReplayFrame frame;
  memset(&frame, 0, sizeof frame);
  for (;;) {
    int r = replay_read_frame(f, &frame, &line, &idle, err, sizeof err);
    if (r < 0) *error = std::to_string(line) + ": " + err;
    if (r <= 0) break;
    frames.push_back(frame);
  }
  fclose(f);
  return frames;
}

TEST(ReplayFormat, HandWrittenFile) {
  uint32_t seed = 0;
  std::string error;
  auto frames = read_all(
      "# a test\n"
      "runnel-replay 1\n"
      "seed 4294967295\n"
      "frame 16 160 100\n"
      "key-down return\n"
      "key-up return\n"
      "\n"
      "frame 17 -5 300\r\n"
      "button-down 1\n"
      "button-up 4\n"
      "type aB3 \n"
      "key-down f9\n"
      "key-up F9\n"
      "key-down return 0 alt\n"
      "key-down 97 65\n"
      "idle 2\n"
      "frame 0 0 0\n"
      "quit\n"
      "focus-lost\n"
      "key-down pause\n",
      &seed, &error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(seed, 4294967295u);
  // Two "frame" lines, two frames from "idle 2" and the last "frame" line.
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[0].elapsed_ms, 16u);
  EXPECT_EQ(frames[0].pointer_x, 160);
  ASSERT_EQ(frames[0].event_count, 2);
  EXPECT_EQ(frames[0].events[0].kind, INPUT_KEY_DOWN);
  // A named key without a character brings its own: "return" gives 13 for both.
  EXPECT_EQ(frames[0].events[0].code, 13);
  EXPECT_EQ(frames[0].events[0].character, 13);
  EXPECT_EQ(frames[0].events[1].kind, INPUT_KEY_UP);
  EXPECT_EQ(frames[1].pointer_x, -5);
  EXPECT_EQ(frames[1].pointer_y, 300);
  // button-down, button-up, 4 typed characters x 2, f9 x 2, alt return, 97/65
  ASSERT_EQ(frames[1].event_count, 2 + 8 + 2 + 1 + 1);
  // A typed character takes two events, so after the two button events come a at 2 and 3, B at 4
  // and 5, 3 at 6 and 7 and the space at 8 and 9. F9 is then at 10 and 11, Alt+Return at 12 and
  // key 97 at 13.
  EXPECT_EQ(frames[1].events[1].code, 4);
  EXPECT_EQ(frames[1].events[4].code, 'b');       // "B" typed: key b, character B
  EXPECT_EQ(frames[1].events[4].character, 'B');
  EXPECT_EQ(frames[1].events[8].code, ' ');       // trailing space typed too
  EXPECT_EQ(frames[1].events[10].code, KEY_F9);
  EXPECT_EQ(frames[1].events[11].code, KEY_F9);
  EXPECT_EQ(frames[1].events[12].mods, INPUT_MOD_ALT);
  // The 0 written in "key-down return 0 alt" replaces the usual 13.
  EXPECT_EQ(frames[1].events[12].character, 0);
  EXPECT_EQ(frames[1].events[13].character, 65);
  for (int i : {2, 3}) {  // idle repeats the time and pointer, without events
    EXPECT_EQ(frames[i].elapsed_ms, 17u);
    EXPECT_EQ(frames[i].pointer_y, 300);
    EXPECT_EQ(frames[i].event_count, 0);
  }
  EXPECT_EQ(frames[4].events[0].kind, INPUT_QUIT);
  ASSERT_EQ(frames[4].event_count, 3);
  EXPECT_EQ(frames[4].events[1].kind, INPUT_FOCUS_LOST);
  EXPECT_EQ(frames[4].events[2].code, KEY_PAUSE);
}

// The number before the colon is the line at fault, counted from 1; an empty file has no line and
// gives 0. An "idle" line closes its frame, so a key after it needs a new "frame" line. Typing 200
// letters makes 400 events, past the 256 a frame may hold.
TEST(ReplayFormat, MalformedFilesGiveTheLineAndReason) {
  struct Row {
    // A std::string, because rows with a NUL byte need an explicit length: a plain literal would
    // end at the NUL. In the first of them 16 + 7 + 12 + 10 characters, the NUL and the newline
    // make 47.
    std::string text;
    std::string error_start;
  } rows[] = {
      {"", "0: the file is empty"},
      {"hello 1\n", "1: not a replay file"},
      {"runnel-replay 2\nseed 1\n", "1: replay format version 2"},
      {"runnel-replay 1\n", "1: the file ends before"},
      {"runnel-replay 1\nseed -1\n", "2: expected \"seed N\""},
      {"runnel-replay 1\nseed 1\nkey-down a\n", "3: \"key-down\" needs a \"frame\" line"},
      {"runnel-replay 1\nseed 1\nframe 16 1 2\nidle 3\nkey-up a\n", "5: \"key-up\" needs a \"frame\" line"},
      {"runnel-replay 1\nseed 1\nframe 16 1\n", "3: expected \"frame MS X Y\""},
      {"runnel-replay 1\nseed 1\nframe 16 1 2\nkey-down nosuchkey\n", "4: expected \"key-down KEY\""},
      {"runnel-replay 1\nseed 1\nframe 16 1 2\nkey-down a 70000\n", "4: the typed character"},
      {"runnel-replay 1\nseed 1\nframe 16 1 2\nbutton-up 0\n", "4: expected \"button-up N\""},
      {"runnel-replay 1\nseed 1\nframe 16 1 2\njump\n", "4: unknown line \"jump\""},
      {"runnel-replay 1\nseed 1\nframe 16 1 2\nquit now\n", "4: \"quit\" takes nothing"},
      {"runnel-replay 1\nseed 1\nframe 16 1 2\nfocus-lost 1\n", "4: \"focus-lost\" takes nothing"},
      {"runnel-replay 1\nseed 1\nframe 16 1 2\nidle x\n", "4: expected \"idle N\""},
      // Idling past what every level's longest clock needs.
      {"runnel-replay 1\nseed 1\nframe 16 1 2\nidle 596801\n",
       "4: the idle frames of this replay add up to more than 596800"},
      {"runnel-replay 1\nseed 1\nframe 16 1 2\nidle 100000000\n", "4: the idle frames of this replay"},
      // Idle frames repeat the frame above them: before the first one there is none.
      {"runnel-replay 1\nseed 1\nidle 3\nframe 16 1 2\n", "3: \"idle\" needs a \"frame\" line above it"},
      {"runnel-replay 1\nseed 1\nidle 0\n", "3: \"idle\" needs a \"frame\" line above it"},
      // A NUL byte is named as such, wherever it is.
      {std::string("runnel-replay 1\nseed 1\nframe 1 1 1\nkey-down a\0\n", 47), "4: the line holds a NUL byte"},
      {std::string("runnel-replay 1\0\nseed 1\n", 24), "1: the line holds a NUL byte"},
      {std::string("runnel-replay 1\nseed 1\nframe 1 1 1\n\0", 36), "4: the line holds a NUL byte"},
      {"runnel-replay 1\nseed 1\nframe 1 1 1\n" + std::string(2000, 'x') + "\n", "4: line too long"},
      {"runnel-replay 1\nseed 1\nframe 1 1 1\ntype " + std::string(200, 'a') + "\n", "4: more than 256 events"},
  };
  for (const Row &r : rows) {
    uint32_t seed;
    std::string error;
    read_all(r.text, &seed, &error);
    // Only the start of the message is compared. A text accepted by mistake leaves the error empty
    // and fails here too.
    EXPECT_EQ(error.substr(0, r.error_start.size()), r.error_start) << r.text.substr(0, 60);
  }
}

// The bound is on the idle frames of the whole file, however they are split into lines.
TEST(ReplayFormat, IdleFramesOfAFileAreBoundedInTotal) {
  struct Row {
    std::string idle_lines;
    // An "idle" line that would pass the bound is refused whole: 300000 + 296801 is one too many,
    // so none of the 296801 frames is handed out. "idle 0" is still accepted when the total is
    // already full.
    long frames;     // frames read before the end or the refusal
    int error_line;  // 0: the file is read to its end
  } rows[] = {
      {"idle 596800\n", 1 + 596800, 0},
      {"idle 300000\nframe 16 0 0\nidle 296800\n", 1 + 300000 + 1 + 296800, 0},
      {"idle 300000\nframe 16 0 0\nidle 296801\n", 1 + 300000 + 1, 6},
      {"idle 596800\nframe 16 0 0\nidle 0\nframe 16 0 0\nidle 1\n", 1 + 596800 + 1 + 1, 8},
  };
  for (const Row &r : rows) {
    FILE *f = text_file("runnel-replay 1\nseed 1\nframe 16 0 0\n" + r.idle_lines);
    uint32_t seed;
    int line = 0;
    char err[256] = "";
    ASSERT_TRUE(replay_read_header(f, &seed, &line, err, sizeof err));
    static ReplayFrame frame;
    ReplayIdle idle = {};
    // Frames are counted, not collected as in read_all: nearly 600,000 copies of a frame with its
    // event array would take a great deal of memory.
    long frames = 0;
    int got;
    while ((got = replay_read_frame(f, &frame, &line, &idle, err, sizeof err)) == 1) ++frames;
    fclose(f);
    EXPECT_EQ(frames, r.frames) << r.idle_lines;
    EXPECT_EQ(got, r.error_line ? -1 : 0) << r.idle_lines;
    // The flag tells a refusal for too much idling from other errors, and must stay false when the
    // total is exactly at the bound.
    EXPECT_EQ(idle.over, r.error_line != 0) << r.idle_lines;
    if (r.error_line) {
      EXPECT_EQ(line, r.error_line) << r.idle_lines << err;
    }
  }
}

TEST(ReplayFormat, WrittenFramesReadBackTheSame) {
  static ReplayFrame a, b;
  memset(&a, 0, sizeof a);
  a.elapsed_ms = 33;
  a.pointer_x = -12;
  a.pointer_y = 250;
  InputEvent events[] = {{INPUT_KEY_DOWN, 'q', 'Q', 0},  {INPUT_KEY_UP, 'q', 0, 0},
                         {INPUT_KEY_DOWN, 13, 13, INPUT_MOD_ALT}, {INPUT_BUTTON_DOWN, 3, 0, 0},
                         {INPUT_BUTTON_UP, 5, 0, 0},     {INPUT_QUIT, 0, 0, 0},
                         {INPUT_KEY_DOWN, 300, 0x20AC, 0}, {INPUT_FOCUS_LOST, 0, 0, 0}};
  for (const InputEvent &e : events) a.events[a.event_count++] = e;
  FILE *f = tmpfile();
  replay_write_header(f, 123456);
  // The same frame is written twice and both are read into b. If the reader did not start its
  // event list afresh, the second read would count 16 events instead of 8.
  replay_write_frame(f, a);
  replay_write_frame(f, a);
  rewind(f);
  uint32_t seed = 0;
  int line = 0;
  ReplayIdle idle = {};
  char err[256];
  ASSERT_TRUE(replay_read_header(f, &seed, &line, err, sizeof err));
  EXPECT_EQ(seed, 123456u);
  for (int n = 0; n < 2; ++n) {
    ASSERT_EQ(replay_read_frame(f, &b, &line, &idle, err, sizeof err), 1) << err;
    EXPECT_EQ(b.elapsed_ms, a.elapsed_ms);
    EXPECT_EQ(b.pointer_x, a.pointer_x);
    EXPECT_EQ(b.pointer_y, a.pointer_y);
    ASSERT_EQ(b.event_count, a.event_count);
    for (int i = 0; i < a.event_count; ++i) {
      EXPECT_EQ(b.events[i].kind, a.events[i].kind) << i;
      EXPECT_EQ(b.events[i].code, a.events[i].code) << i;
      EXPECT_EQ(b.events[i].character, a.events[i].character) << i;
      EXPECT_EQ(b.events[i].mods, a.events[i].mods) << i;
    }
  }
  EXPECT_EQ(replay_read_frame(f, &b, &line, &idle, err, sizeof err), 0);
  fclose(f);
}


// Every key value the writer may meet, named, letter, digit or not (Backspace is 8 and must
// not come back as the digit 8), reads back as the same key and character.
TEST(ReplayFormat, EveryKeyValueReadsBackAsWritten) {
  static ReplayFrame a, b;
  FILE *f = tmpfile();
  replay_write_header(f, 1);
  // Each key makes a press and a release, so a full frame holds half as many keys as events. The
  // keys per frame must divide 65536 evenly, or the last frame would run past key 65535.
  constexpr int kKeys = 65536, kPerFrame = REPLAY_MAX_EVENTS / 2;
  for (int first = 0; first < kKeys; first += kPerFrame) {
    memset(&a, 0, sizeof a);
    for (int code = first; code < first + kPerFrame; ++code) {
      // Times 7 within 16 bits gives a character that differs from its key for all keys but 0 and
      // 32768, so a mix-up of the two shows. Key 10000 gets 70000 - 65536 = 4464.
      a.events[a.event_count++] = {INPUT_KEY_DOWN, code, (code * 7) & 0xFFFF, 0};
      a.events[a.event_count++] = {INPUT_KEY_UP, code, 0, code % 3 == 0 ? INPUT_MOD_ALT : 0};
    }
    replay_write_frame(f, a);
  }
  rewind(f);
  uint32_t seed = 0;
  int line = 0;
  ReplayIdle idle = {};
  char err[256];
  ASSERT_TRUE(replay_read_header(f, &seed, &line, err, sizeof err));
  for (int first = 0; first < kKeys; first += kPerFrame) {
    ASSERT_EQ(replay_read_frame(f, &b, &line, &idle, err, sizeof err), 1) << err;
    ASSERT_EQ(b.event_count, 2 * kPerFrame);
    for (int i = 0; i < b.event_count; ++i) {
      // Undoes the order of writing: even events are presses, odd ones releases. With first at
      // 128, event 5 is the release of key 130, which carries no Alt because 130 is not a multiple
      // of 3.
      int code = first + i / 2;
      const InputEvent &e = b.events[i];
      ASSERT_EQ(e.code, code) << "event " << i;
      if (i % 2 == 0) {
        ASSERT_EQ(e.kind, INPUT_KEY_DOWN);
        ASSERT_EQ(e.character, (code * 7) & 0xFFFF) << "key " << code;
      } else {
        ASSERT_EQ(e.kind, INPUT_KEY_UP);
        ASSERT_EQ(e.mods, code % 3 == 0 ? INPUT_MOD_ALT : 0) << "key " << code;
      }
    }
  }
  EXPECT_EQ(replay_read_frame(f, &b, &line, &idle, err, sizeof err), 0);
  fclose(f);
}

}  // namespace

// The example replay of the README, comments after items included, is read as it stands.
TEST(ReplayFormat, ReadmeExampleIsAccepted) {
  std::FILE *f = std::fopen(RUNNEL_SOURCE_DIR "/README.md", "rb");
  ASSERT_NE(f, nullptr);
  std::string readme;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) readme.append(buffer, n);
  std::fclose(f);
  const size_t start = readme.find("```\nrunnel-replay 1\n");
  ASSERT_NE(start, std::string::npos) << "no example replay in the README";
  const size_t end = readme.find("```", start + 3);
  // The opening fence and its newline are 4 characters, so the replay starts at start + 4 and ends
  // just before the closing fence. The fence must carry no language name, or the search above
  // finds nothing.
  const std::string example = readme.substr(start + 4, end - start - 4);
  uint32_t seed = 0;
  std::string error;
  const std::vector<ReplayFrame> frames = read_all(example, &seed, &error);
  EXPECT_EQ(error, "");
  // The numbers from here on belong to the README's example and must change together with it.
  EXPECT_EQ(seed, 42u);
  ASSERT_EQ(frames.size(), 43u);  // frame, 40 idle, frame, frame
  EXPECT_EQ(frames.back().event_count, 2 * 7 + 1) << "warps12 typed, then Return";
  EXPECT_EQ(frames.back().events[0].character, 'w');
}
