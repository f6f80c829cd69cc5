// Level file writer: the fixed 13913-byte level record (three picture names
// and the level block of stocks, water colour, limits and object tables).
#include "level_writer.h"

#include "pcx_writer.h"

namespace {

// Where the next field of the file goes.
struct Out {
  // A reference, so the caller's vector must outlive this and already be full size: put_name
  // indexes into it and never grows it.
  std::vector<uint8_t> &b;
  size_t at;
};

// Advances the cursor by the whole field whatever the name's length, padding with zeros. A
// 5-character name gets 11 zeros; one of 16 fills the field and has no terminator.
void put_name(Out &o, const std::string &s) {
  for (size_t i = 0; i < LEVEL_NAME_FIELD; ++i)
    o.b[o.at++] = i < s.size() ? static_cast<uint8_t>(s[i]) : 0;
}

bool fail(std::string *error, const std::string &msg) {
  if (error) *error = msg;
  return false;
}

}  // namespace

bool check_level_file(const LevelFileNames &names, const LevelData &data, std::string *error) {
  // The spare name is held only to the length limit, so it may be empty.
  const std::string *all[] = {&names.spare_name, &names.under_name, &names.sdecor_name,
                              &names.level_sprite_name};
  for (const std::string *n : all)
    if (n->size() > LEVEL_NAME_FIELD)
      return fail(error, "name longer than 16 characters: " + *n);
  const std::string *pictures[] = {&names.under_name, &names.sdecor_name,
                                   &names.level_sprite_name};
  for (const std::string *n : pictures) {
    if (n->empty()) return fail(error, "a level needs its three picture names");
    if (!level_picture_name_ok(n->c_str()))
      return fail(error, "picture name \"" + *n + "\" must be a plain file name");
  }
  char why[200];
  if (!level_data_ok(data, why, sizeof why)) return fail(error, why);
  return true;
}

std::vector<uint8_t> encode_level_file(const LevelFileNames &names, const LevelData &data,
                                       std::string *error) {
  std::vector<uint8_t> b;
  // Still empty here, which is how callers recognise a refusal.
  if (!check_level_file(names, data, error)) return b;
  // Sized before any write, and zeroed so that bytes no field covers have a fixed value.
  b.assign(LEVEL_FILE_SIZE, 0);
  Out o{b, 0};
  // The order of these calls is the file layout, since each starts where the last one stopped.
  put_name(o, names.spare_name);
  put_name(o, names.under_name);
  put_name(o, names.sdecor_name);
  put_name(o, names.level_sprite_name);
  encode_level_data(data, b.data() + LEVEL_DATA_OFFSET);  // after the names and the spare byte
  return b;
}

bool write_level_file(const char *path, const LevelFileNames &names, const LevelData &data,
                      std::string *error) {
  std::vector<uint8_t> b = encode_level_file(names, data, error);
  // The check has already filled in error, and path has not been touched.
  if (b.empty()) return false;
  if (!write_file_bytes(path, b)) {
    if (error) *error = std::string("cannot write ") + path;
    return false;
  }
  return true;
}
