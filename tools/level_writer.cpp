// Level file writer: the fixed 13913-byte level record (three picture names
// and the level block of stocks, water colour, limits and object tables).
#include "level_writer.h"

#include "pcx_writer.h"

namespace {

struct Out {
  std::vector<uint8_t> &b;
  size_t at;
  void i32(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) b[at++] = static_cast<uint8_t>((u >> (8 * i)) & 0xFF);
  }
  void name(const std::string &s) {
    for (size_t i = 0; i < 16; ++i) b[at++] = i < s.size() ? static_cast<uint8_t>(s[i]) : 0;
  }
};

bool fail(std::string *error, const std::string &msg) {
  if (error) *error = msg;
  return false;
}

}  // namespace

bool check_level_spec(const LevelSpec &s, std::string *error) {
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

std::vector<uint8_t> encode_level_file(const LevelSpec &s, std::string *error) {
  std::vector<uint8_t> b;
  if (!check_level_spec(s, error)) return b;
  b.assign(kLevelFileSize, 0);
  Out o{b, 0};
  o.name(s.spare_name);
  o.name(s.under_name);
  o.name(s.sdecor_name);
  o.name(s.level_sprite_name);
  o.at = kLevelDataOffset;
  o.i32(s.bomb_stock);
  o.i32(s.bar_stock);
  o.i32(s.brick_stock);
  o.i32(s.required_percent);
  o.i32(s.time_limit);
  o.i32(s.water_red);
  o.i32(s.water_green);
  o.i32(s.water_blue);
  size_t base = kLevelDataOffset;
  o.at = base + 32;
  for (const LevelSource &v : s.sources) { o.i32(v.x); o.i32(v.y); o.i32(v.release_phase); }
  o.at = base + 1232;
  o.i32(static_cast<int32_t>(s.sources.size()));
  for (const LevelGoal &v : s.goals) { o.i32(v.x); o.i32(v.y); }
  o.at = base + 2036;
  o.i32(static_cast<int32_t>(s.goals.size()));
  for (const LevelLift &v : s.lifts) { o.i32(v.x); o.i32(v.y); o.i32(v.load_code); }
  o.at = base + 2136;
  o.i32(static_cast<int32_t>(s.lifts.size()));
  for (const LevelDoor &v : s.doors) {
    o.i32(v.x); o.i32(v.y); o.i32(v.kind);
    for (int32_t sp : v.spare) o.i32(sp);
  }
  o.at = base + 2588;
  o.i32(s.door_spare_a);
  o.i32(s.door_spare_b);
  o.i32(static_cast<int32_t>(s.doors.size()));
  for (const LevelTeleport &v : s.teleports) { o.i32(v.x); o.i32(v.y); o.i32(v.kind); }
  o.at = base + 5600;
  o.i32(static_cast<int32_t>(s.teleports.size()));
  o.at = base + 5612;
  for (const LevelBonus &v : s.bonuses) { o.i32(v.x); o.i32(v.y); o.i32(v.kind); o.i32(v.spare); }
  o.at = base + 5740;
  o.i32(static_cast<int32_t>(s.bonuses.size()));
  for (const LevelHardZone &v : s.hard_zones) { o.i32(v.x1); o.i32(v.y1); o.i32(v.x2); o.i32(v.y2); }
  o.at = base + 13744;
  o.i32(static_cast<int32_t>(s.hard_zones.size()));
  for (const LevelArrow &v : s.arrows) { o.i32(v.x); o.i32(v.y); o.i32(v.side); }
  o.at = base + 13844;
  o.i32(static_cast<int32_t>(s.arrows.size()));
  return b;
}

bool write_level_file(const char *path, const LevelSpec &spec, std::string *error) {
  std::vector<uint8_t> b = encode_level_file(spec, error);
  if (b.empty()) return false;
  if (!write_file_bytes(path, b)) {
    if (error) *error = std::string("cannot write ") + path;
    return false;
  }
  return true;
}
