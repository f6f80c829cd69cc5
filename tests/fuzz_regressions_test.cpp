// Every input that ever made a fuzz target fail is kept under fuzz/regressions/<target>/ and
// fed here to the same entry function the fuzz program calls: a fault found once stays found.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_entries.h"
#include "test_util.h"

namespace {

std::string current_case;

void record_failure(const char *what) { ADD_FAILURE() << current_case << ": " << what; }

std::vector<std::string> files_in(const std::string &dir) {
  std::vector<std::string> out;
  DIR *d = opendir(dir.c_str());
  if (!d) return out;
  while (dirent *e = readdir(d))
    if (e->d_name[0] != '.') out.push_back(dir + "/" + e->d_name);
  closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(FuzzRegressions, EveryKeptInputPassesItsTarget) {
  snprintf(fuzz_data_dir, sizeof fuzz_data_dir, "%s", RUNNEL_BINARY_DIR "/data");
  snprintf(fuzz_source_dir, sizeof fuzz_source_dir, "%s", RUNNEL_SOURCE_DIR);
  fuzz_failure = record_failure;
  int fed = 0;
  for (int t = 0; t < fuzz_target_count; ++t) {
    for (const std::string &file : files_in(std::string(RUNNEL_SOURCE_DIR "/fuzz/regressions/") + fuzz_targets[t].name)) {
      current_case = file;
      Bytes bytes = read_file(file);
      fuzz_targets[t].run(bytes.data(), bytes.size());
      ++fed;
    }
  }
  fuzz_finish();
  EXPECT_GT(fed, 0) << "fuzz/regressions holds no inputs";
}

}  // namespace
