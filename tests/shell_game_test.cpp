// Whole-program tests: the game binary run headless on a small data folder with a
// replayed input file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace {



// What one run of the game left behind: status is its exit code, or -1 when the shell did not exit
// normally.
struct GameResult {
  int status;
  std::string out, err;
};

// Gives each test a new folder tree. The game starts inside cwd, so files it saves under relative
// names, such as shot0.bmp, land there.
class GameRun : public ::testing::Test {
 protected:
  void SetUp() override {
    root = make_temp_dir();
    data = root + "/data";
    mkdir(data.c_str(), 0755);
    mkdir((data + "/Graphics").c_str(), 0755);
    mkdir((root + "/cwd").c_str(), 0755);
    write_file(data + "/Graphics/intro.pcx", intro_pcx());
  }
  void TearDown() override { remove_tree(root); }

  // Runs the game through the shell and waits for it to end. args is pasted in as it stands, so
  // callers must quote the paths in it. The XDG folders lie under root, which keeps the player's
  // own files out of the test but lets a second run in one test see what the first saved there.
  GameResult run(const std::string &args, const std::string &video = "dummy", const std::string &audio = "dummy") {
    std::string cmd = "cd '" + root + "/cwd' && SDL_VIDEODRIVER=" + video + " SDL_AUDIODRIVER=" + audio + " XDG_DATA_HOME='" +
                      root + "/xdg' XDG_CONFIG_HOME='" + root + "/config' RUNNEL_DATA= '" RUNNEL_BINARY_DIR
                      "/runnel' " + args + " > '" + root + "/out.txt' 2> '" + root + "/err.txt'";
    int st = system(cmd.c_str());
    GameResult r;
    // system returns a wait status, not an exit code: on Linux an exit code of 2 arrives as 512
    // and has to be unpacked.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    Bytes o = read_file(root + "/out.txt"), e = read_file(root + "/err.txt");
    r.out.assign(o.begin(), o.end());
    r.err.assign(e.begin(), e.end());
    return r;
  }
  std::string root, data;
};

TEST_F(GameRun, IntroFadesInAndAReplayedScreenshotIsTheSameEveryTime) {
  // The script makes 1 + 40 + 1 + 1 = 43 frames, with F9 pressed only after the idle ones, when
  // the fade is over.
  write_text(root + "/intro.txt",
             "runnel-replay 1\nseed 7\n"
             "frame 16 100 100\n"
             "idle 40\n"
             "frame 16 100 100\nkey-down f9\nkey-up f9\n"
             "frame 16 100 100\nkey-down escape\n");
  Bytes first_shot;
  std::string first_hashes;
  for (int pass = 0; pass < 2; ++pass) {
    // Without this the second pass could read the first pass's shot and compare it with itself.
    remove((root + "/cwd/shot0.bmp").c_str());
    GameResult r = run("--data '" + data + "' --replay '" + root + "/intro.txt' --frame-hashes '" + root +
                "/hashes.txt'");
    ASSERT_EQ(r.status, 0) << r.err;
    Bytes shot = read_file(root + "/cwd/shot0.bmp");
    // An 8-bit BMP of 320 x 200: 54 bytes of headers, 256 palette entries of 4 bytes and 64000
    // pixels. Checking the size first keeps the indexing below inside the buffer.
    ASSERT_EQ(shot.size(), 65078u) << r.err;
    Bytes h = read_file(root + "/hashes.txt");
    std::string hashes(h.begin(), h.end());
    if (pass == 0) {
      first_shot = shot;
      first_hashes = hashes;
      // The shot holds the intro picture with its full palette.
      Bytes pcx = intro_pcx();
      // The PCX palette is the last 768 bytes of its file, in red, green, blue order, while a BMP
      // entry holds blue, green, red and a spare byte. Red is therefore byte 2 of an entry: for
      // colour 10, shot[96] must equal byte 30 of the PCX palette.
      for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(shot[54 + 4 * i + 2], pcx[pcx.size() - 768 + 3 * i]);
        ASSERT_EQ(shot[54 + 4 * i + 0], pcx[pcx.size() - 768 + 3 * i + 2]);
      }
      // BMP rows run from the bottom up, so picture row y is row 199 - y of the file. The top left
      // pixel lies at 1078 + 199 * 320 = 64758 and must be 1.
      for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
          ASSERT_EQ(shot[1078 + (199 - y) * 320 + x], 1 + (x + 2 * y) / 8 % 63);
    } else {
      EXPECT_EQ(shot, first_shot);
      EXPECT_EQ(hashes, first_hashes);
    }
  }
  // 43 frames, all in the intro state; the picture stays while the palette fades in, so
  // the hash changes for the first 33 frames and then holds.
  EXPECT_NE(first_hashes.find("frame 43 state 1 hash"), std::string::npos) << first_hashes;
  EXPECT_EQ(first_hashes.find("frame 44"), std::string::npos);
  // Both slices must start at the same column of their lines. A two-digit frame number moves the
  // text one place to the right, hence 18 here and 17 for frames 2 and 3 below.
  EXPECT_EQ(first_hashes.substr(first_hashes.find("frame 34 ") + 18, 16),
            first_hashes.substr(first_hashes.find("frame 40 ") + 18, 16));
  EXPECT_NE(first_hashes.substr(first_hashes.find("frame 2 ") + 17, 16),
            first_hashes.substr(first_hashes.find("frame 3 ") + 17, 16));
}

TEST_F(GameRun, EndsWithStatusZeroOnAQuitEvenWithoutData) {
  // The third frame line comes after quit and must not be played.
  write_text(root + "/quit.txt", "runnel-replay 1\nseed 1\nframe 16 0 0\nframe 16 0 0\nquit\nframe 16 0 0\n");
  GameResult r = run("--data '" + data + "' --replay '" + root + "/quit.txt' --frame-hashes -");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("frame 2 state 1"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("frame 3"), std::string::npos) << r.out;  // the quit frame is the last

  // The folder has to exist: a missing --data folder is refused with status 2, while an empty one
  // is accepted.
  mkdir((root + "/empty").c_str(), 0755);
  r = run("--data '" + root + "/empty' --replay '" + root + "/quit.txt' -windowed");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Runnel "), std::string::npos);
}

TEST_F(GameRun, FramesAreSavedOnRequest) {
  write_text(root + "/r.txt", "runnel-replay 1\nseed 1\nframe 16 0 0\nidle 39\n");
  mkdir((root + "/frames").c_str(), 0755);
  GameResult r = run("--data '" + data + "' --replay '" + root + "/r.txt' --frames-out '" + root +
              "/frames' --frames 1,35-36");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(file_exists(root + "/frames/frame000001.bmp"));
  EXPECT_TRUE(file_exists(root + "/frames/frame000035.bmp"));
  EXPECT_TRUE(file_exists(root + "/frames/frame000036.bmp"));
  EXPECT_FALSE(file_exists(root + "/frames/frame000002.bmp"));
  EXPECT_EQ(read_file(root + "/frames/frame000035.bmp"), read_file(root + "/frames/frame000036.bmp"));
  Bytes black = read_file(root + "/frames/frame000001.bmp");
  ASSERT_EQ(black.size(), 65078u);
  EXPECT_EQ(black[54 + 4 * 10 + 1], 0);  // first frame: palette faded to black
  // The first run did not ask for frame 40, so that file can only come from this one.
  r = run("--data '" + data + "' --replay '" + root + "/r.txt' --frames-out '" + root + "/frames'");
  EXPECT_TRUE(file_exists(root + "/frames/frame000040.bmp"));  // the last frame by default
}

TEST_F(GameRun, BadCommandLinesAndReplaysGiveClearMessages) {
  write_text(root + "/bad.txt", "runnel-replay 1\nseed 1\nframe 16 0 0\nkey-down nokey\n");
  write_text(root + "/idle.txt", "runnel-replay 1\nseed 1\nidle 30\nframe 16 0 0\n");
  // The length is given because a plain C string would end at the NUL. The first three lines take
  // 36 bytes, and the remaining 11 end with the NUL itself.
  write_text(root + "/nul.txt", std::string("runnel-replay 1\nseed 1\nframe 16 0 0\nkey-down a\0\n", 47));
  write_text(root + "/quit.txt", "runnel-replay 1\nseed 1\nframe 16 0 0\nquit\n");
  ASSERT_EQ(mkfifo((root + "/fifo").c_str(), 0644), 0);
  write_text(root + "/huge.txt", "runnel-replay 1\nseed 1\n");
  // 64 << 20 is 67108864, so the file is one byte over the limit.
  ASSERT_EQ(truncate((root + "/huge.txt").c_str(), (64L << 20) + 1), 0);  // sparse: no disk used
  // A second path to the replay, so that comparing names as text would not reveal the clash.
  ASSERT_EQ(symlink((root + "/quit.txt").c_str(), (root + "/same.txt").c_str()), 0);
  const Bytes replay_before = read_file(root + "/quit.txt");
  struct Row {
    std::string args;
    int status;
    std::string message;
  } rows[] = {
      {"--bogus", 2, "unknown option \"--bogus\""},
      {"--data", 2, "needs a value"},
      {"--replay '" + root + "/none.txt'", 2, "cannot open the replay"},
      {"--replay '" + root + "/bad.txt'", 2, "bad.txt:4: expected \"key-down KEY\""},
      {"--data '" + root + "/nowhere'", 2, "does not exist"},
      {"--frames-out '" + root + "/nowhere'", 2, "is not a folder"},
      {"--replay '" + root + "/idle.txt'", 2, "idle.txt:3: \"idle\" needs a \"frame\" line above it"},
      {"--replay '" + root + "/nul.txt'", 2, "nul.txt:4: the line holds a NUL byte"},
      // A pipe is refused at once instead of waiting for a writer.
      {"--replay '" + root + "/fifo'", 2, "is not a regular file"},
      {"--replay /dev/zero", 2, "is not a regular file"},
      // Larger than any recording of a game: refused before a byte of it is read.
      {"--replay '" + root + "/huge.txt'", 2, "is larger than 67108864 bytes"},
      // The outputs never overwrite the replay being played.
      {"--replay '" + root + "/quit.txt' --frame-hashes '" + root + "/quit.txt'", 2,
       "--frame-hashes " + root + "/quit.txt is the replay of this run"},
      {"--replay '" + root + "/quit.txt' --frame-hashes '" + root + "/same.txt'", 2, "is the replay of this run"},
      {"--replay '" + root + "/quit.txt' --end-state '" + root + "/quit.txt'", 2,
       "--end-state " + root + "/quit.txt is the replay of this run"},
  };
  for (const Row &r : rows) {
    GameResult res = run("--data '" + data + "' " + r.args);
    EXPECT_EQ(res.status, r.status) << r.args << "\n" << res.err;
    EXPECT_NE(res.err.find(r.message), std::string::npos) << r.args << "\n" << res.err;
  }
  // Has to come before quit.txt is written again below, or it would prove nothing about the
  // refused runs.
  EXPECT_EQ(read_file(root + "/quit.txt"), replay_before);
  // Without a sound device the game warns and plays silent; without video it cannot start.
  write_text(root + "/quit.txt", "runnel-replay 1\nseed 1\nframe 16 0 0\nquit\n");
  GameResult silent = run("--data '" + data + "' --replay '" + root + "/quit.txt'", "dummy", "no_such_driver");
  EXPECT_EQ(silent.status, 0) << silent.err;
  EXPECT_NE(silent.err.find("playing without sound"), std::string::npos) << silent.err;
  // A failed start gives status 1, unlike the 2 of a bad command line, and its text goes to
  // standard output.
  GameResult blind = run("--data '" + data + "' --replay '" + root + "/quit.txt'", "no_such_driver");
  EXPECT_EQ(blind.status, 1) << blind.err;
  EXPECT_NE(blind.out.find("impossible d'initialiser SDL !!\n"), std::string::npos) << blind.out;

  GameResult v = run("--version");
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out.substr(0, 7), "Runnel ");
  GameResult h = run("--help");
  EXPECT_EQ(h.status, 0);
  EXPECT_NE(h.out.find("GamePath"), std::string::npos);
}

}  // namespace

// F9 saves the picture shown on every screen: the intro, the menu (twice, with another item
// lit), the records and about pages, name entry and a level. Played on the built game data;
// each shot is one of the frames the game presented, and the seven shots are all different.
TEST_F(GameRun, F9SavesThePictureOfEveryScreen) {
  std::string replay = "runnel-replay 1\nseed 3\nframe 16 160 60\nidle 50\n";
  // Adds an F9 press with %X and %Y standing for the pointer position. at must be called before
  // the next f9, since it fills every placeholder still in the script and would give both presses
  // the same position.
  auto f9 = [&] { replay += "frame 16 %X %Y\nkey-down f9\nkey-up f9\nframe 16 %X %Y\nidle 5\n"; };
  auto at = [&](int x, int y) {
    for (size_t p; (p = replay.find("%X")) != std::string::npos;) replay.replace(p, 2, std::to_string(x));
    for (size_t p; (p = replay.find("%Y")) != std::string::npos;) replay.replace(p, 2, std::to_string(y));
  };
  // A key press takes four frames, and 60 idle frames then give the next screen time to appear
  // before it is saved.
  auto key = [&](const char *k, int x, int y) {
    const std::string at = "frame 16 " + std::to_string(x) + " " + std::to_string(y) + "\n";
    replay += at + "key-down " + k + "\n" + at + at + "key-up " + k + "\n" + at + "idle 60\n";
  };
  f9(), at(160, 60);                 // the intro
  key("return", 160, 60);
  f9(), at(160, 60);                 // the menu, RECORDS under the pointer
  key("return", 160, 60);
  f9(), at(160, 60);                 // the records page
  // Moves the pointer while leaving the records page, so that it already rests on ABOUT when the
  // menu is back.
  key("escape", 160, 100);
  f9(), at(160, 100);                // the menu again, ABOUT under the pointer
  key("return", 160, 100);
  f9(), at(160, 100);                // the about page
  key("escape", 160, 30);
  key("return", 160, 30);            // PLAY: name entry
  f9(), at(160, 30);
  replay += "frame 16 160 30\ntype warps1\nframe 16 160 30\n";
  key("return", 160, 30);
  f9(), at(160, 30);                 // the level's overview
  write_text(root + "/shots.txt", replay);
  mkdir((root + "/frames").c_str(), 0755);
  GameResult r = run("--data '" RUNNEL_BINARY_DIR "/data' --replay '" + root + "/shots.txt' --frames-out '" + root +
                     "/frames' --frames all --frame-hashes '" + root + "/hashes.txt'");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<Bytes> frames;
  // Frames are numbered from 1 without gaps, so the first file that reads as empty marks the end.
  for (int n = 1;; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, "/frames/frame%06d.bmp", n);
    Bytes b = read_file(root + name);
    if (b.empty()) break;
    // Drops the headers and the palette, so only pixel indices are compared and a fade alone does
    // not make two pictures differ.
    frames.push_back(Bytes(b.begin() + 1078, b.end()));
  }
  // The script amounts to 550 frames: 51 at the start, 7 for each of the 7 shots, 64 for each of
  // the 7 keys and 2 around the typed name. The floor catches a run that ended early.
  ASSERT_GT(frames.size(), 300u);
  std::vector<Bytes> pictures;
  for (int i = 0; i < 8; ++i) {
    Bytes shot = read_file(root + "/cwd/shot" + std::to_string(i) + ".bmp");
    if (i == 7) {
      EXPECT_TRUE(shot.empty()) << "one shot per F9";
      break;
    }
    ASSERT_EQ(shot.size(), 65078u) << "shot " << i << " " << r.err;
    const Bytes picture(shot.begin() + 1078, shot.end());
    bool shown = false;
    for (const Bytes &f : frames) shown = shown || f == picture;
    EXPECT_TRUE(shown) << "shot " << i << " is a picture the game showed";
    for (const Bytes &other : pictures) EXPECT_NE(other, picture) << "shot " << i << " is a screen of its own";
    pictures.push_back(picture);
  }
  Bytes h = read_file(root + "/hashes.txt");
  const std::string hashes(h.begin(), h.end());
  // The spaces on both sides keep state 1 from being found in state 11 or state 100.
  for (const char *state : {" state 1 ", " state 11 ", " state 21 ", " state 32 ", " state 51 ", " state 100 "})
    EXPECT_NE(hashes.find(state), std::string::npos) << state;
}
