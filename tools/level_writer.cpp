// Level file writer: the fixed 13913-byte level record (three picture names
// and the level block of stocks, water colour, limits and object tables).
#include "level_writer.h"

#include "pcx_writer.h"

namespace {

// Where the next field of the file goes.
struct Out {
  std::vector<uint8_t> &b;
  size_t at;
};

void put_i32(Out &o, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) o.b[o.at++] = static_cast<uint8_t>((u >> (8 * i)) & 0xFF);
}

void put_i32s(Out &o, const int32_t *v, int n) {
  for (int i = 0; i < n; ++i) put_i32(o, v[i]);
}

void put_name(Out &o, const std::string &s) {
  for (size_t i = 0; i < LEVEL_NAME_FIELD; ++i)
    o.b[o.at++] = i < s.size() ? static_cast<uint8_t>(s[i]) : 0;
}

// The level record field by field, in the order the game's reader takes them.
void put_level_data(Out &o, const LevelData &d) {
  put_i32(o, d.bomb_stock);
  put_i32(o, d.bar_stock);
  put_i32(o, d.brick_stock);
  put_i32(o, d.required_percent);
  put_i32(o, d.time_limit);
  put_i32(o, d.water_red);
  put_i32(o, d.water_green);
  put_i32(o, d.water_blue);
  for (const SourceRecord &s : d.sources) {
    put_i32(o, s.x);
    put_i32(o, s.y);
    put_i32(o, s.release_phase);
  }
  put_i32(o, d.source_count);
  for (const GoalRecord &g : d.goals) {
    put_i32(o, g.x);
    put_i32(o, g.y);
  }
  put_i32(o, d.goal_count);
  for (const LiftRecord &l : d.lifts) {
    put_i32(o, l.x);
    put_i32(o, l.y);
    put_i32(o, l.load_code);
  }
  put_i32(o, d.lift_count);
  for (const DoorRecord &r : d.doors) {
    put_i32(o, r.x);
    put_i32(o, r.y);
    put_i32(o, r.kind);
    put_i32s(o, r.spare, 4);
  }
  put_i32(o, d.door_spare_a);
  put_i32(o, d.door_spare_b);
  put_i32(o, d.door_count);
  for (const TeleportRecord &t : d.teleports) {
    put_i32(o, t.x);
    put_i32(o, t.y);
    put_i32(o, t.kind);
  }
  put_i32(o, d.teleport_count);
  put_i32s(o, d.reserved, 2);
  for (const BonusRecord &b : d.bonuses) {
    put_i32(o, b.x);
    put_i32(o, b.y);
    put_i32(o, b.kind);
    put_i32(o, b.spare);
  }
  put_i32(o, d.bonus_count);
  for (const HardZone &h : d.hard_zones) {
    put_i32(o, h.x1);
    put_i32(o, h.y1);
    put_i32(o, h.x2);
    put_i32(o, h.y2);
  }
  put_i32(o, d.hard_zone_count);
  for (const ArrowRecord &a : d.arrows) {
    put_i32(o, a.x);
    put_i32(o, a.y);
    put_i32(o, a.side);
  }
  put_i32(o, d.arrow_count);
}

bool fail(std::string *error, const std::string &msg) {
  if (error) *error = msg;
  return false;
}

}  // namespace

bool check_level_file(const LevelFileNames &names, const LevelData &data, std::string *error) {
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
  if (!check_level_file(names, data, error)) return b;
  b.assign(LEVEL_FILE_SIZE, 0);
  Out o{b, 0};
  put_name(o, names.spare_name);
  put_name(o, names.under_name);
  put_name(o, names.sdecor_name);
  put_name(o, names.level_sprite_name);
  o.at = LEVEL_DATA_OFFSET;  // after the names and the spare byte
  put_level_data(o, data);
  return b;
}

bool write_level_file(const char *path, const LevelFileNames &names, const LevelData &data,
                      std::string *error) {
  std::vector<uint8_t> b = encode_level_file(names, data, error);
  if (b.empty()) return false;
  if (!write_file_bytes(path, b)) {
    if (error) *error = std::string("cannot write ") + path;
    return false;
  }
  return true;
}
