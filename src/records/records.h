// Level records: the best result of every level and the list of players with the level each
// has reached, kept in memory for the whole run and mirrored in the records file "score.kmo".
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int RECORD_LEVELS = 50;          // levels 1..50; entry i belongs to level i + 1
constexpr int RECORD_NAME_SIZE = 32;       // name field of a record or a player entry
constexpr size_t RECORD_BYTES = 40;        // one record in the file: time, amount, name
constexpr size_t PLAYER_ENTRY_BYTES = 36;  // one player entry in the file: name, level
constexpr size_t RECORDS_TABLE_BYTES = RECORD_BYTES * RECORD_LEVELS;  // 2000
constexpr size_t RECORDS_HEADER_BYTES = RECORDS_TABLE_BYTES + 4;      // 2004, with the player count
constexpr int PLAYER_ROOM_EXTRA = 100;   // room for new names in one run, beyond those read
constexpr int PLAYER_FILE_MAX = 100000;  // most player entries taken from a file
constexpr const char *RECORDS_FILE_NAME = "score.kmo";  // in the GamePath folder
constexpr const char *DEFAULT_HOLDER = "KMO Games";

// The best run of one level. time and amount are -1 while the level has no record.
struct level_record {
  int32_t time;                 // clock ticks of the best run, truncated
  int32_t amount;               // drops that reached a goal in the best run
  char name[RECORD_NAME_SIZE];  // holder, zero-terminated (bytes past the zero are kept as read)
};

// One known player: the name typed at name entry and the level that player plays next.
struct player_entry {
  char name[RECORD_NAME_SIZE];
  int32_t level;
};

extern level_record records[RECORD_LEVELS];
extern player_entry *player_list;  // player_capacity entries, player_count in use
extern int player_count;
extern int player_capacity;
// Index in player_list of this game's player, or -1 when the game was started with the
// level-select prefix or the list was full: the level update then touches nobody's entry.
extern int current_player;
extern char entered_name[20];  // name typed at name entry (at most 10 characters)
extern int level_select_used;  // a level-select name was used during this run: no records kept
// The levels whose record this game changed since its last save. A save merges these into
// what the file holds now (keeping the better record); every other level takes the file's.
extern unsigned char record_changed[RECORD_LEVELS];
// 1 while the last save of the records failed (the result screen tells the player).
extern int records_save_failed;
// How long a save waits for another game saving the same file, in milliseconds.
constexpr int RECORDS_LOCK_WAIT_MS = 10000;
// A new game: no player chosen yet, no name, records kept again.
void reset_session_records();

// Start-up: reads the records file of the GamePath folder (creating it with the default table
// when there is none). A file that is a symbolic link is read (and later saved) at its
// target; a link to nothing is said so and the new file made at its target. A damaged file
// loads what it holds whole, says so on stderr and is copied to "score.kmo.damaged"
// (.damaged2 .. .damaged9 when taken) before any save replaces it. Temporaries of saves that
// were cut short are removed, never those of another game saving at that moment. A file that
// cannot be read, is no plain file, holds more than PLAYER_FILE_MAX players, or is damaged
// with no room for a copy, gives an empty table and is never replaced during the run.
// Always returns 1.
int load_records();
// Saves the table and the player list. Several games may share one records file, so a save
// holds a lock ("score.kmo.lock", released by the system if the game dies), reads the file
// again, merges this game's changes into it (a changed level keeps the better record, every
// player the highest level either game reached, new names are added) and writes the result
// through a temporary of its own name in the same folder, synced, renamed over the old one,
// and the folder synced. The merged table and list become this game's. 1 when written, 0 when
// it could not be (the old file is then untouched, the in-memory table keeps its values and
// records_save_failed is set).
int save_records();
// The records file of the GamePath folder as a real path ("<GamePath>score.kmo" resolved in
// the user's folder). 0, with a message, when it cannot be placed.
int records_file_path(char *out, size_t out_size);
// F1 on the records page: every record back to the default, then save_records's result.
int reset_records();

// ---- for the level flow ----
// The new-record rule, applied when a level is won: compares with records[level - 1] and, when
// the run is a new record, stores amount, ticks (truncated) and entered_name and saves the
// file, unless level_select_used is set. Returns 1 when the run is a new record (also when the
// level-select start kept it from being stored), 0 otherwise or for a level outside 1..50.
int record_level_result(int level, int amount, float ticks);
// The player level update, applied at the end of every level (after a win has advanced
// current_level): the current player's entry gets level, and the file is saved when it changed.
// Does nothing when there is no current player.
void update_player_level(int level);

// ---- for the state machine ----
// The start level of a game from the typed name: "WARPS" followed by 1..50 starts there and
// sets level_select_used; any other name goes through choose_player_entry.
int choose_start_level(const char *name);
// Name entry: an empty name; a key typed (letters become capitals, at most 10 letters and
// digits; Backspace takes the last one back), true when the key is used up by the name; the
// level-select name of a level asked for on the command line ("WARPS12").
void clear_entered_name();
bool type_in_name(int key, int character);
void enter_level_select_name(int level);
// The player entry choice: finds name in the list (keeping every other entry) or appends
// it with level 1; returns the start level (1..50). The file is saved when the list changed.
// A full list refuses the name with a message box and plays it from level 1 unstored.
int choose_player_entry(const char *name);

// ---- pure parts, on plain values and byte buffers ----
// The rule itself: is (amount, ticks) better than rec?
int is_new_record(const level_record *rec, int amount, float ticks);
// Every record to {-1, -1, "KMO Games"}; only the first ten bytes of each name are written.
void set_default_records();
// Size of the file that save_records writes now: 2004 + 36 x player_count.
size_t records_file_bytes();
// Writes the table and the player list in file layout into out; returns the byte count, 0 when
// out_size is too small.
size_t encode_records(uint8_t *out, size_t out_size);
// Reads a records file image into records and the player list (which gets room for the
// entries read + 100). Whatever is damaged is reported on stderr and the whole parts are kept:
// a short table keeps the defaults for the records it lacks; a negative or impossible player
// count, or fewer entries than the count says, loads the whole entries present.
// Returns 1 when the image was sound, 0 when something was damaged.
int decode_records(const uint8_t *bytes, size_t size);
// File level, on a real path (load_records and save_records resolve the path and call these).
int load_records_from(const char *path);
int save_records_to(const char *path);
// Tests only: the writer stops after this many bytes as a crash or a full disk would.
extern size_t records_write_limit;
