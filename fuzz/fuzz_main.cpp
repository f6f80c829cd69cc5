// One libFuzzer program per target: RUNNEL_FUZZ_ENTRY names the entry function.
#include <cstdio>
#include <cstdlib>

#include "fuzz_entries.h"

#ifndef RUNNEL_FUZZ_ENTRY
#error "RUNNEL_FUZZ_ENTRY must name an entry function of fuzz_entries.h"
#endif
#ifndef RUNNEL_FUZZ_DATA
// A relative fallback, so it resolves against the directory the program is started from.
#define RUNNEL_FUZZ_DATA "data"
#endif
#ifndef RUNNEL_FUZZ_SOURCE
#define RUNNEL_FUZZ_SOURCE "."
#endif

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  const char *data = std::getenv("RUNNEL_FUZZ_DATA");
  const char *source = std::getenv("RUNNEL_FUZZ_SOURCE");
  // An unset or empty variable falls back to the compiled-in default; a path over 1023 characters
  // is cut to fit.
  std::snprintf(fuzz_data_dir, sizeof fuzz_data_dir, "%s", data && data[0] ? data : RUNNEL_FUZZ_DATA);
  std::snprintf(fuzz_source_dir, sizeof fuzz_source_dir, "%s",
                source && source[0] ? source : RUNNEL_FUZZ_SOURCE);
  // libFuzzer owns main, so clean-up hangs on normal process exit; an abort skips it.
  std::atexit(fuzz_finish);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return RUNNEL_FUZZ_ENTRY(data, size);
}
