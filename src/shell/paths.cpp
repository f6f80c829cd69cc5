// One lookup for every file the game touches: the game's Windows-style relative names
// are found case-insensitively under the data folder (read-only) or the user's data folder.
#include "shell/paths.h"

#include <dirent.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifndef RUNNEL_SHARE_DIR
#define RUNNEL_SHARE_DIR "/usr/local/share/runnel"
#endif

namespace {

char data_folder[1024] = "";
bool data_folder_chosen = false;
char user_folder[1024] = "";
bool user_folder_chosen = false;
char config_folder[1024] = "";

bool exists(const char *path) {
  struct stat st;
  return stat(path, &st) == 0;
}

bool is_dir(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool copy_str(char *out, size_t out_size, const char *s) {
  size_t n = strlen(s);
  if (n + 1 > out_size) return false;
  memcpy(out, s, n + 1);
  return true;
}

// Appends "/" + component to `path` (length `len`), returns false if it does not fit.
bool append_component(char *path, size_t *len, size_t size, const char *comp, size_t comp_len) {
  bool need_sep = *len > 0 && path[*len - 1] != '/';
  size_t total = *len + (need_sep ? 1 : 0) + comp_len;
  if (total + 1 > size) return false;
  if (need_sep) path[(*len)++] = '/';
  memcpy(path + *len, comp, comp_len);
  *len = total;
  path[*len] = 0;
  return true;
}

// Finds in folder `dir` an entry named `comp` (length `len`) whatever its letter case.
// Writes the entry's real name into `found`. Exact matches win.
bool find_entry(const char *dir, const char *comp, size_t len, char *found, size_t found_size) {
  if (len + 1 > found_size) return false;
  memcpy(found, comp, len);
  found[len] = 0;
  char probe[2048];
  size_t dlen = strlen(dir);
  if (dlen + 1 + len + 1 <= sizeof probe) {
    size_t at = 0;
    if (dlen) {
      memcpy(probe, dir, dlen);
      at = dlen;
      if (dir[dlen - 1] != '/') probe[at++] = '/';
    }
    memcpy(probe + at, comp, len);
    probe[at + len] = 0;
    if (exists(probe)) return true;
  }
  DIR *d = opendir(dir[0] ? dir : ".");
  if (!d) return false;
  bool ok = false;
  while (struct dirent *e = readdir(d)) {
    if (strlen(e->d_name) == len && strncasecmp(e->d_name, comp, len) == 0) {
      memcpy(found, e->d_name, len + 1);
      ok = true;
      break;
    }
  }
  closedir(d);
  return ok;
}

// mkdir -p for a Unix path. Returns 0, or the errno of the first folder that could not be
// made (an existing one is no error), for the caller to report.
int make_path(const char *path) {
  char buf[1024];
  if (!copy_str(buf, sizeof buf, path)) return ENAMETOOLONG;
  int first_error = 0;
  for (char *p = buf + 1; *p; ++p) {
    if (*p == '/') {
      *p = 0;
      if (mkdir(buf, 0755) != 0 && errno != EEXIST && !first_error) first_error = errno;
      *p = '/';
    }
  }
  if (mkdir(buf, 0755) != 0 && errno != EEXIST && !first_error) first_error = errno;
  return first_error;
}

// The user's home folder: $HOME, or else the one the user database gives; "" when neither
// knows one.
const char *home_folder() {
  const char *home = getenv("HOME");
  if (home && home[0] == '/') return home;
  const struct passwd *pw = getpwuid(getuid());
  if (pw && pw->pw_dir && pw->pw_dir[0] == '/') return pw->pw_dir;
  return "";
}

// $VAR/runnel or <home>/fallback/runnel. With no home folder at all, the folder the game
// was started from, and the player is told that settings and records are kept there.
void xdg_folder(const char *var, const char *fallback, char *out, size_t size) {
  const char *base = getenv(var);
  if (base && base[0] == '/') {
    snprintf(out, size, "%s/runnel", base);
    return;
  }
  const char *home = home_folder();
  if (home[0]) {
    snprintf(out, size, "%s/%s/runnel", home, fallback);
    return;
  }
  char cwd[900];
  if (!getcwd(cwd, sizeof cwd)) snprintf(cwd, sizeof cwd, ".");
  snprintf(out, size, "%s", cwd);
  static bool told[2];
  bool &said = told[strcmp(var, "XDG_CONFIG_HOME") == 0 ? 1 : 0];
  if (!said) {
    fprintf(stderr, "runnel: no home folder is known (HOME is not set and the user database has "
                    "none) and %s is not set: the %s are kept in %s\n",
            var, strcmp(var, "XDG_CONFIG_HOME") == 0 ? "settings (config.ini)" : "records",
            out);
    said = true;
  }
}

}  // namespace

void set_data_dir(const char *dir) {
  copy_str(data_folder, sizeof data_folder, dir ? dir : "");
  data_folder_chosen = dir != nullptr;
}

bool choose_data_dir(const char *explicit_dir) {
  if (explicit_dir) {
    set_data_dir(explicit_dir);
    return is_dir(explicit_dir);
  }
  const char *env = getenv("RUNNEL_DATA");
  if (env && env[0]) {
    set_data_dir(env);
    if (is_dir(env)) return true;
  }
  char exe[1024];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    exe[n] = 0;
    char *slash = strrchr(exe, '/');
    if (slash && (size_t)(slash - exe) + sizeof "/../share/runnel" < sizeof exe) {
      strcpy(slash, "/data");
      if (is_dir(exe)) {
        set_data_dir(exe);
        return true;
      }
      // An installed game that was moved, or installed with another prefix than the
      // one it was built for, still finds its data: <prefix>/bin/../share/runnel.
      strcpy(slash, "/../share/runnel");
      if (is_dir(exe)) {
        set_data_dir(exe);
        return true;
      }
    }
  }
  set_data_dir(RUNNEL_SHARE_DIR);
  return is_dir(RUNNEL_SHARE_DIR);
}

const char *data_dir() {
  if (!data_folder_chosen) choose_data_dir(nullptr);
  return data_folder;
}

bool resolve_under(const char *base, const char *name, bool allow_parent, char *out,
                   size_t out_size) {
  if (out_size) out[0] = 0;
  if (!name || !base) return false;
  char path[2048];
  if (!copy_str(path, sizeof path, base)) return false;
  size_t len = strlen(path);
  bool found_all = true;
  bool named = false;  // at least one component: the folder itself is not a file name
  const char *p = name;
  while (*p) {
    while (*p == '/' || *p == '\\') ++p;
    const char *start = p;
    while (*p && *p != '/' && *p != '\\') ++p;
    size_t clen = (size_t)(p - start);
    if (clen == 0 || (clen == 1 && start[0] == '.')) continue;
    if (clen == 2 && start[0] == '.' && start[1] == '.' && !allow_parent) {
      if (out_size) out[0] = 0;
      return false;
    }
    named = true;
    char real[512];
    if (found_all && find_entry(path, start, clen, real, sizeof real)) {
      if (!append_component(path, &len, sizeof path, real, strlen(real))) return false;
    } else {
      found_all = false;
      if (!append_component(path, &len, sizeof path, start, clen)) return false;
    }
  }
  if (!copy_str(out, out_size, path)) {
    if (out_size) out[0] = 0;
    return false;
  }
  return named && found_all && exists(path);
}

bool resolve_data_path(const char *name, char *out, size_t out_size) {
  return resolve_under(data_dir(), name, false, out, out_size);
}

FILE *open_data_file(const char *name, const char *mode) {
  if (!mode || strpbrk(mode, "wa+")) return nullptr;
  char path[2048];
  if (!resolve_data_path(name, path, sizeof path)) return nullptr;
  if (is_dir(path)) return nullptr;
  return fopen(path, mode);
}

void set_user_dir(const char *dir) {
  copy_str(user_folder, sizeof user_folder, dir ? dir : "");
  user_folder_chosen = dir != nullptr;
  if (dir) make_path(user_folder);
}

const char *user_dir() {
  if (!user_folder_chosen) {
    xdg_folder("XDG_DATA_HOME", ".local/share", user_folder, sizeof user_folder);
    user_folder_chosen = true;
    const int error = make_path(user_folder);
    if (!is_dir(user_folder))
      fprintf(stderr, "runnel: cannot create the folder %s for the records (%s)\n",
              user_folder, strerror(error ? error : ENOTDIR));
  }
  return user_folder;
}

const char *user_config_dir() {
  xdg_folder("XDG_CONFIG_HOME", ".config", config_folder, sizeof config_folder);
  return config_folder;
}

const char *skip_drive(const char *name) {
  if (name && ((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z') && name[1] == ':') return name + 2;
  return name;
}

bool climbs_out(const char *name) {
  if (!name) return false;
  int depth = 0;
  const char *p = name;
  while (*p) {
    while (*p == '/' || *p == '\\') ++p;
    const char *start = p;
    while (*p && *p != '/' && *p != '\\') ++p;
    size_t len = (size_t)(p - start);
    if (len == 0 || (len == 1 && start[0] == '.')) continue;
    if (len == 2 && start[0] == '.' && start[1] == '.') {
      if (--depth < 0) return true;
    } else {
      ++depth;
    }
  }
  return false;
}

bool resolve_user_path(const char *name, char *out, size_t out_size) {
  if (out_size) out[0] = 0;
  if (!name) return false;
  if (name[0] == '/') {
    resolve_under("/", name, true, out, out_size);
    return out_size && out[0];
  }
  // A Windows drive ("D:\\Games\\") has no meaning here: the rest of the path is taken
  // inside the user's data folder.
  name = skip_drive(name);
  // A relative name never leads out of the user's data folder.
  if (climbs_out(name)) return false;
  resolve_under(user_dir(), name, true, out, out_size);
  return out_size && out[0];
}

FILE *open_user_file(const char *name, const char *mode) {
  char path[2048];
  if (!resolve_user_path(name, path, sizeof path)) return nullptr;
  return fopen(path, mode);
}
