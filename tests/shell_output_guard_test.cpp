// The files of a run, through the real programs: no output is written over an input or over
// another output, a write that fails is said with the file's name and a non-zero status, and
// the verifier reads only regular files of a sane size, so that a pipe or a device never
// keeps it waiting. Every command runs under `timeout`, so a run that would hang fails the
// test (status 124) instead of stopping it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <vector>

#include "play_fixtures.h"
#include "test_util.h"

using namespace play_fixture;

namespace {

// The game's two start-up frames, then level 1: the overview is left and start is pressed;
// the basin level's clock then ends the attempt.
const char *const LEVEL_REPLAY =
    "runnel-replay 1\nseed 42\nframe 17 128 100\nidle 2\nframe 17 128 100\nbutton-down 1\n"
    "frame 17 128 100\nbutton-up 1\nidle 20\nframe 17 280 15\nbutton-down 1\nframe 17 280 15\n"
    "button-up 1\n";

struct Ran {
  int status;  // exit status; 124 when it had to be stopped, -1 when it died of a signal
  std::string err;
};

// A records file the game reads as it is: no record on any level and no player.
Bytes plain_records() {
  Bytes b;
  for (int level = 0; level < 50; ++level) {
    for (int i = 0; i < 8; ++i) b.push_back(0xFF);
    char name[32] = "KMO Games";
    b.insert(b.end(), name, name + 32);
  }
  for (int i = 0; i < 4; ++i) b.push_back(0);
  return b;
}

class RunFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root = make_temp_dir();
    data = make_data_folder("outputs_" + root.substr(root.rfind('_') + 1), basin_level(), 1);
    write_text(data + "/config.ini", "[Game]\nVideo=0\n");
    make_dir(root + "/config");
    make_dir(root + "/config/runnel");
    write_text(root + "/config/runnel/config.ini", "[Game]\nFullScreen=0\n");
    make_dir(root + "/xdg");
    make_dir(root + "/xdg/runnel");
    write_file(records(), plain_records());
    write_text(replay(), LEVEL_REPLAY);
    make_dir(root + "/folder");
    make_dir(root + "/frames");
  }
  void TearDown() override {
    remove_tree(root);
    remove_folder(data);
  }
  std::string replay() const { return root + "/level.rpl"; }
  std::string records() const { return root + "/xdg/runnel/score.kmo"; }

  Ran shell(const std::string &command) {
    const std::string cmd = "cd '" + root + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_DATA_HOME='" +
                            root + "/xdg' XDG_CONFIG_HOME='" + root + "/config' timeout 10 " + command +
                            (command.find(">/dev/full") == std::string::npos ? " >'" + root + "/out.txt'" : "") +
                            " 2>'" + root + "/err.txt'";
    const int st = std::system(cmd.c_str());
    Ran r;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    const Bytes e = read_file(root + "/err.txt");
    r.err.assign(e.begin(), e.end());
    return r;
  }
  Ran game(const std::string &args) {
    return shell("'" RUNNEL_BINARY_DIR "/runnel' --data '" + data + "' " + args);
  }
  std::string root, data;
};

// Each output option pointed at each input of the run, at a folder and at a full disk: a
// message naming what is wrong, a non-zero status, and the input as it was.
TEST_F(RunFiles, NoOutputOptionWritesOverAnInputAndEachSaysWhyItFailed) {
  struct Target {
    const char *name;
    std::string path;
    const char *message;  // for --frames-out's frame file, when it differs
    const char *frame_message;
  };
  const std::vector<Target> targets = {
      {"replay", replay(), "is the replay of this run", nullptr},
      {"records", records(), "is the records file of this run", nullptr},
      {"data config", data + "/config.ini", "is the data folder's config.ini of this run", nullptr},
      {"user config", root + "/config/runnel/config.ini", "is the player's config.ini of this run", nullptr},
      {"folder", root + "/folder", "is a folder", "Is a directory"},
      {"full disk", "/dev/full", "No space left on device", nullptr},
  };
  struct Option {
    const char *name;
    // The command line writing to `target`; for the frame files, the frame file is made a
    // link to it first.
    std::string (*args)(const std::string &replay, const std::string &target);
    bool frame_file;
  };
  const Option options[] = {
      {"--frame-hashes",
       [](const std::string &r, const std::string &t) { return "--level 1 --replay '" + r + "' --frame-hashes '" + t + "'"; },
       false},
      {"--end-state",
       [](const std::string &r, const std::string &t) { return "--level 1 --replay '" + r + "' --end-state '" + t + "'"; },
       false},
      // Live play: a run that is not refused would wait for input until stopped (124).
      {"--record", [](const std::string &, const std::string &t) { return "--level 1 --force --record '" + t + "'"; },
       false},
      {"--frames-out", [](const std::string &r, const std::string &) {
         return "--level 1 --replay '" + r + "' --frames-out '" + r.substr(0, r.rfind('/')) + "/frames' --frames 1";
       },
       true},
  };
  for (const Option &o : options) {
    for (const Target &t : targets) {
      if (std::string(o.name) == "--record" && std::string(t.name) == "replay") continue;  // no replay when live
      const std::string frame_file = root + "/frames/frame000001.bmp";
      std::remove(frame_file.c_str());
      if (o.frame_file) {
        if (std::string(t.name) == "folder")
          make_dir(frame_file);
        else
          ASSERT_EQ(symlink(t.path.c_str(), frame_file.c_str()), 0);
      }
      const bool is_file = t.path.rfind(root, 0) == 0 || t.path.rfind(data, 0) == 0;
      const Bytes before = is_file ? read_file(t.path) : Bytes{};
      const Ran r = game(o.args(replay(), t.path));
      const std::string what = std::string(o.name) + " at the " + t.name + "\n" + r.err;
      EXPECT_EQ(r.status, 2) << what;
      const char *message = o.frame_file && t.frame_message ? t.frame_message : t.message;
      EXPECT_NE(r.err.find(message), std::string::npos) << what;
      // The message names the file (for a frame file, the frame file).
      EXPECT_NE(r.err.find(o.frame_file ? frame_file : t.path), std::string::npos) << what;
      if (is_file && std::string(t.name) != "folder") {
        EXPECT_EQ(read_file(t.path), before) << what;
      }
      if (o.frame_file && std::string(t.name) == "folder") rmdir(frame_file.c_str());
    }
  }
}

// Two outputs of one run never share a file, whatever names lead to it; --record leaves a
// file that is there alone unless --force is given; a pipe nobody reads is refused rather
// than waited on. Nothing is written before the refusal.
TEST_F(RunFiles, OutputsNeverShareAFileAndRecordKeepsAnExistingOne) {
  write_text(root + "/kept.rpl", "a recording worth keeping\n");
  ASSERT_EQ(symlink((root + "/new.txt").c_str(), (root + "/other-name.txt").c_str()), 0);
  ASSERT_EQ(mkfifo((root + "/pipe").c_str(), 0644), 0);
  const std::string level = "--level 1 --replay '" + replay() + "' ";
  struct Row {
    std::string args;
    const char *message;
  } rows[] = {
      {level + "--frame-hashes new.txt --end-state new.txt", "--end-state new.txt is also the file of --frame-hashes"},
      {level + "--frame-hashes new.txt --end-state ./new.txt", "is also the file of --frame-hashes"},
      {level + "--frame-hashes new.txt --end-state other-name.txt", "is also the file of --frame-hashes"},
      {"--level 1 --record new.txt --frame-hashes new.txt", "--record new.txt is also the file of --frame-hashes"},
      {level + "--frame-hashes frames/frame000001.bmp --frames-out frames --frames 1",
       "frames/frame000001.bmp is also the file of --frame-hashes"},
      {"--level 1 --record kept.rpl", "the file exists; it is not overwritten (add --force"},
      // Every save of the records locks this file: an output there would be replaced.
      {level + "--frame-hashes xdg/runnel/score.kmo.lock", "is the records file's lock of this run"},
      {level + "--force", "--force goes with --record"},
      {level + "--frame-hashes pipe", "a pipe that nothing reads"},
      // Standard output on a full disk.
      {level + "--end-state - >/dev/full", "--end-state: cannot write standard output: No space left on device"},
      {level + "--frame-hashes - --end-state - >/dev/full", "cannot write standard output: No space left on device"},
  };
  for (const Row &r : rows) {
    const Ran run = game(r.args);
    EXPECT_EQ(run.status, 2) << r.args << "\n" << run.err;
    EXPECT_NE(run.err.find(r.message), std::string::npos) << r.args << "\n" << run.err;
    if (r.args.find("frames-out") == std::string::npos) {
      EXPECT_FALSE(file_exists(root + "/new.txt")) << r.args;  // refused before anything was made
    }
  }
  const Bytes kept = read_file(root + "/kept.rpl");
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "a recording worth keeping\n");
  // Outputs that are fine are written, and an output over an output of an earlier run is
  // no clash.
  for (int pass = 0; pass < 2; ++pass) {
    const Ran ok = game(level + "--frame-hashes new.txt --end-state end.txt");
    EXPECT_EQ(ok.status, 0) << ok.err;
  }
  const Bytes end = read_file(root + "/end.txt");
  EXPECT_NE(std::string(end.begin(), end.end()).find("result "), std::string::npos);
}

// Frame numbers are ints: one past the largest is refused rather than wrapped to a negative
// number that matches no frame.
TEST_F(RunFiles, FrameNumbersBeyondTheRangeAreRefused) {
  struct Row {
    const char *list;
    int status;
  } rows[] = {
      {"1-2147483648", 2}, {"2147483648", 2}, {"99999999999999999999", 2}, {"1,3-2147483647", 0},
  };
  for (const Row &r : rows) {
    const Ran run = game("--replay '" + replay() + "' --frames-out frames --frames " + r.list);
    EXPECT_EQ(run.status, r.status) << r.list << "\n" << run.err;
    if (r.status) {
      EXPECT_NE(run.err.find("frame numbers go from 1 to 2147483647"), std::string::npos) << run.err;
    }
  }
  EXPECT_TRUE(file_exists(root + "/frames/frame000001.bmp"));
}

// A few lines of idling cannot keep the game busy for hours: the idle line past the bound is
// refused before its frames run.
TEST_F(RunFiles, AReplayThatIdlesForHoursIsRefused) {
  write_text(root + "/long.rpl", "runnel-replay 1\nseed 1\nframe 16 0 0\nidle 100000000\n");
  write_text(root + "/many.rpl",
             "runnel-replay 1\nseed 1\nframe 16 0 0\nidle 596800\nframe 16 0 0\nidle 1\n");
  for (const char *name : {"long.rpl", "many.rpl"}) {
    const Ran run = game(std::string("--replay ") + name);
    EXPECT_EQ(run.status, 2) << name << "\n" << run.err;
    EXPECT_NE(run.err.find("the idle frames of this replay add up to more than 596800"), std::string::npos)
        << name << "\n" << run.err;
  }
}

// The verifier: its inputs must be regular files of a sane size, its --write-replay never
// goes over its inputs, and a failed write is a message and status 2, all within the timeout.
TEST_F(RunFiles, TheVerifierRefusesPipesDevicesAndOverwritesAndSaysWhenItCannotWrite) {
  const std::string src = RUNNEL_SOURCE_DIR "/levels/";
  make_dir(root + "/lv");
  write_file(root + "/lv/nivo1.txt", read_file(src + "nivo1.txt"));
  write_file(root + "/lv/nivo1.solution", read_file(src + "nivo1.solution"));
  ASSERT_EQ(mkfifo((root + "/lv/pipe.rpl").c_str(), 0644), 0);
  make_dir(root + "/fifo");
  ASSERT_EQ(mkfifo((root + "/fifo/nivo1.solution").c_str(), 0644), 0);
  write_file(root + "/fifo/nivo1.txt", read_file(src + "nivo1.txt"));
  make_dir(root + "/srcfifo");
  ASSERT_EQ(mkfifo((root + "/srcfifo/nivo1.txt").c_str(), 0644), 0);
  write_file(root + "/srcfifo/nivo1.solution", read_file(src + "nivo1.solution"));
  make_dir(root + "/zero");
  ASSERT_EQ(symlink("/dev/zero", (root + "/zero/nivo1.solution").c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", (root + "/zero/nivo1.txt").c_str()), 0);
  // A file as large as no replay is (sparse, so it costs no disk).
  write_text(root + "/huge.rpl", "runnel-replay 1\n");
  ASSERT_EQ(truncate((root + "/huge.rpl").c_str(), (64L << 20) + 1), 0);
  const Bytes source_before = read_file(root + "/lv/nivo1.txt"), solution_before = read_file(root + "/lv/nivo1.solution");
  const std::string verify = "'" RUNNEL_BINARY_DIR "/runnel_verify' --data '" RUNNEL_BINARY_DIR "/data' ";
  const std::string sol = "--solution lv/nivo1.solution ";
  struct Row {
    std::string args;
    const char *message;
  } rows[] = {
      {"1 lv/pipe.rpl", "the replay lv/pipe.rpl is not a regular file (a pipe)"},
      {"1 /dev/zero", "the replay /dev/zero is not a regular file"},
      {"1 lv", "the replay lv is not a regular file (a folder)"},
      {"1 huge.rpl", "is larger than 67108864 bytes"},
      {"--solution fifo/nivo1.solution", "the solution fifo/nivo1.solution is not a regular file (a pipe)"},
      {"--solution srcfifo/nivo1.solution", "the level source srcfifo/nivo1.txt is not a regular file (a pipe)"},
      {"--solution zero/nivo1.solution", "the level source zero/nivo1.txt is not a regular file"},
      {sol + "--write-replay lv/nivo1.txt", "--write-replay lv/nivo1.txt is the level source of this run"},
      {sol + "--write-replay lv/nivo1.solution", "--write-replay lv/nivo1.solution is the solution of this run"},
      {sol + "--write-replay folder", "--write-replay folder is a folder"},
      {sol + "--write-replay /dev/full", "--write-replay: cannot write /dev/full: No space left on device"},
      {sol + "--write-replay - >/dev/full", "cannot write standard output: No space left on device"},
  };
  for (const Row &r : rows) {
    const Ran run = shell(verify + r.args);
    EXPECT_EQ(run.status, 2) << r.args << "\n" << run.err;
    EXPECT_NE(run.err.find(r.message), std::string::npos) << r.args << "\n" << run.err;
  }
  EXPECT_EQ(read_file(root + "/lv/nivo1.txt"), source_before);
  EXPECT_EQ(read_file(root + "/lv/nivo1.solution"), solution_before);
  // The end state on a full standard output: whatever the attempt did, what was asked for
  // is not there.
  write_text(root + "/idle.rpl", "runnel-replay 1\nseed 1\nframe 17 10 10\nidle 3\n");
  const Ran full = shell(verify + "1 idle.rpl >/dev/full");
  EXPECT_EQ(full.status, 2) << full.err;
  EXPECT_NE(full.err.find("cannot write the end state to standard output: No space left on device"),
            std::string::npos)
      << full.err;
  // Kept replays that are fine are written whole, and played.
  const Ran kept = shell(verify + sol + "--write-replay kept.rpl");
  EXPECT_EQ(kept.status, 0) << kept.err;
  const Bytes written = read_file(root + "/kept.rpl");
  EXPECT_EQ(std::string(written.begin(), written.end()).rfind("runnel-replay 1\n", 0), 0u);
}

}  // namespace
