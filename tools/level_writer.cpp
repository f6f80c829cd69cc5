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

void put_name(Out &o, const std::string &s) {
  for (size_t i = 0; i < 16; ++i) o.b[o.at++] = i < s.size() ? static_cast<uint8_t>(s[i]) : 0;
}

bool fail(std::string *error, const std::string &msg) {
  if (error) *error = msg;
  return false;
}

}  // namespace

bool check_level_plan(const LevelPlan &s, std::string *error) {
  const std::string *names[] = {&s.spare_name, &s.under_name, &s.sdecor_name, &s.level_sprite_name};
  for (const std::string *n : names)
    if (n->size() > 16) return fail(error, "picture name longer than 16 characters: " + *n);
  if (s.under_name.empty() || s.sdecor_name.empty() || s.level_sprite_name.empty())
    return fail(error, "a level needs its three picture names");
  struct Cap { size_t n; int cap; const char *what; };
  const Cap caps[] = {{s.sources.size(), kMaxSources, "sources"},
                      {s.goals.size(), kMaxGoals, "goals"},
                      {s.lifts.size(), kMaxLifts, "lifts"},
                      {s.doors.size(), kMaxDoors, "doors"},
                      {s.teleports.size(), kMaxTeleports, "teleports"},
                      {s.bonuses.size(), kMaxBonuses, "bonuses"},
                      {s.hard_zones.size(), kMaxHardZones, "hard zones"},
                      {s.arrows.size(), kMaxArrows, "arrows"}};
  for (const Cap &c : caps)
    if (c.n > static_cast<size_t>(c.cap))
      return fail(error, std::string("too many ") + c.what);
  for (const LevelDoor &d : s.doors)
    if (d.kind < 0 || d.kind > 4) return fail(error, "door kind outside 0..4");
  for (const LevelSource &src : s.sources)
    if (src.release_phase < -1) return fail(error, "release phase below -1");
  int entries = 0, exits = 0;
  for (const LevelTeleport &t : s.teleports) (t.kind == 0 ? entries : exits)++;
  if (entries != exits) return fail(error, "teleport entries and exits differ in number");
  return true;
}

std::vector<uint8_t> encode_level_file(const LevelPlan &s, std::string *error) {
  std::vector<uint8_t> b;
  if (!check_level_plan(s, error)) return b;
  b.assign(kLevelFileSize, 0);
  Out o{b, 0};
  put_name(o, s.spare_name);
  put_name(o, s.under_name);
  put_name(o, s.sdecor_name);
  put_name(o, s.level_sprite_name);
  o.at = kLevelDataOffset;
  put_i32(o, s.bomb_stock);
  put_i32(o, s.bar_stock);
  put_i32(o, s.brick_stock);
  put_i32(o, s.required_percent);
  put_i32(o, s.time_limit);
  put_i32(o, s.water_red);
  put_i32(o, s.water_green);
  put_i32(o, s.water_blue);
  size_t base = kLevelDataOffset;
  o.at = base + 32;
  for (const LevelSource &v : s.sources) { put_i32(o, v.x); put_i32(o, v.y); put_i32(o, v.release_phase); }
  o.at = base + 1232;
  put_i32(o, static_cast<int32_t>(s.sources.size()));
  for (const LevelGoal &v : s.goals) { put_i32(o, v.x); put_i32(o, v.y); }
  o.at = base + 2036;
  put_i32(o, static_cast<int32_t>(s.goals.size()));
  for (const LevelLift &v : s.lifts) { put_i32(o, v.x); put_i32(o, v.y); put_i32(o, v.load_code); }
  o.at = base + 2136;
  put_i32(o, static_cast<int32_t>(s.lifts.size()));
  for (const LevelDoor &v : s.doors) {
    put_i32(o, v.x); put_i32(o, v.y); put_i32(o, v.kind);
    for (int32_t sp : v.spare) put_i32(o, sp);
  }
  o.at = base + 2588;
  put_i32(o, s.door_spare_a);
  put_i32(o, s.door_spare_b);
  put_i32(o, static_cast<int32_t>(s.doors.size()));
  for (const LevelTeleport &v : s.teleports) { put_i32(o, v.x); put_i32(o, v.y); put_i32(o, v.kind); }
  o.at = base + 5600;
  put_i32(o, static_cast<int32_t>(s.teleports.size()));
  o.at = base + 5612;
  for (const LevelBonus &v : s.bonuses) { put_i32(o, v.x); put_i32(o, v.y); put_i32(o, v.kind); put_i32(o, v.spare); }
  o.at = base + 5740;
  put_i32(o, static_cast<int32_t>(s.bonuses.size()));
  for (const LevelHardZone &v : s.hard_zones) { put_i32(o, v.x1); put_i32(o, v.y1); put_i32(o, v.x2); put_i32(o, v.y2); }
  o.at = base + 13744;
  put_i32(o, static_cast<int32_t>(s.hard_zones.size()));
  for (const LevelArrow &v : s.arrows) { put_i32(o, v.x); put_i32(o, v.y); put_i32(o, v.side); }
  o.at = base + 13844;
  put_i32(o, static_cast<int32_t>(s.arrows.size()));
  return b;
}

bool write_level_file(const char *path, const LevelPlan &plan, std::string *error) {
  std::vector<uint8_t> b = encode_level_file(plan, error);
  if (b.empty()) return false;
  if (!write_file_bytes(path, b)) {
    if (error) *error = std::string("cannot write ") + path;
    return false;
  }
  return true;
}
