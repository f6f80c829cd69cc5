// Sound file writers of the data generator: WAV effects (16-bit PCM) and
// ProTracker "M.K." modules (4 channels, 31 sample slots).
#include "audio_writers.h"

#include "pcx_writer.h"

namespace {

// Builds sound files as byte vectors in memory, appending fields strictly in file order, then
// hands the finished vector to write_file_bytes. The small put helpers fix the byte order: WAV
// fields go low byte first, module fields high byte first. A module is laid out as title, sample
// headers, order table, tag, patterns and sample data, so the headers must announce exactly the
// lengths that the data loop emits later.
void put32le(std::vector<uint8_t> &o, uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}
void put16le(std::vector<uint8_t> &o, uint32_t v) {
  o.push_back(static_cast<uint8_t>(v & 0xFF));
  o.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
void put16be(std::vector<uint8_t> &o, uint32_t v) {
  o.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  o.push_back(static_cast<uint8_t>(v & 0xFF));
}
// Writes exactly n bytes: longer text is cut, shorter text is filled with zeros, so the fields
// after it keep their offsets.
void put_text(std::vector<uint8_t> &o, const std::string &s, size_t n) {
  for (size_t i = 0; i < n; ++i) o.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

// ProTracker periods, octaves 1..3, finetune 0.
const int kPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                          428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                          214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

}  // namespace

std::vector<uint8_t> encode_wav(const std::vector<int16_t> &samples, int rate) {
  std::vector<uint8_t> o;
  uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
  // The tags go in byte by byte: GCC 12 warns (wrongly) about inserting a short
  // initializer list into a vector that is still empty, which spoils -Wall clean builds.
  o.reserve(44 + data_bytes);
  put_text(o, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 44 header bytes minus 8 gives 36, plus the
  // samples.
  put32le(o, 36 + data_bytes);
  put_text(o, "WAVEfmt ", 8);
  put32le(o, 16);
  put16le(o, 1);  // PCM
  put16le(o, 1);  // mono
  put32le(o, static_cast<uint32_t>(rate));
  // Bytes per second: one channel of 2 bytes per sample, so 22050 Hz gives 44100.
  put32le(o, static_cast<uint32_t>(rate * 2));
  put16le(o, 2);
  put16le(o, 16);
  put_text(o, "data", 4);
  put32le(o, data_bytes);
  for (int16_t s : samples) put16le(o, static_cast<uint16_t>(s));
  return o;
}

bool write_wav(const char *path, const std::vector<int16_t> &samples, int rate) {
  return write_file_bytes(path, encode_wav(samples, rate));
}

int mod_period(int note) {
  // Out of range gives period 0, which stands for no note in a cell.
  if (note < 0 || note > 35) return 0;
  return kPeriods[note];
}

std::vector<uint8_t> encode_mod(const Module &m) {
  std::vector<uint8_t> o;
  put_text(o, m.title, 20);
  for (const ModSample &s : m.samples) {
    put_text(o, s.name, 22);
    // Lengths are stored in 16-bit words, so an odd last byte is dropped and the limit is 65535
    // words, or 131070 bytes.
    size_t len = s.data.size() & ~static_cast<size_t>(1);
    if (len > 131070) len = 131070;
    put16be(o, static_cast<uint32_t>(len / 2));
    // Keeps the low four bits as two's complement: -1 becomes 15 and -8 becomes 8.
    o.push_back(static_cast<uint8_t>(s.finetune & 0x0F));
    o.push_back(static_cast<uint8_t>(s.volume < 0 ? 0 : (s.volume > 64 ? 64 : s.volume)));
    // A loop counts only if it ends within the trimmed length; otherwise start 0 and length 1 word
    // mean no loop.
    if (s.loop_length > 2 && s.loop_start + s.loop_length <= static_cast<int>(len)) {
      put16be(o, static_cast<uint32_t>(s.loop_start / 2));
      put16be(o, static_cast<uint32_t>(s.loop_length / 2));
    } else {
      put16be(o, 0);
      put16be(o, 1);
    }
  }
  int positions = static_cast<int>(m.order.size());
  if (positions > 128) positions = 128;
  o.push_back(static_cast<uint8_t>(positions));
  o.push_back(127);
  // The pattern count is not stored; readers take it from the highest number in the order table,
  // so exactly highest + 1 patterns must follow.
  int highest = 0;
  for (int i = 0; i < 128; ++i) {
    int v = i < positions ? m.order[i] : 0;
    if (v > highest) highest = v;
    o.push_back(static_cast<uint8_t>(v));
  }
  o.insert(o.end(), {'M', '.', 'K', '.'});
  for (int p = 0; p <= highest; ++p) {
    for (int row = 0; row < 64; ++row)
      for (int ch = 0; ch < 4; ++ch) {
        ModCell c;
        // A pattern that the order names but the module lacks is written as empty cells.
        if (p < static_cast<int>(m.patterns.size())) c = m.patterns[p].cells[row][ch];
        int period = c.note >= 0 ? mod_period(c.note) : 0;
        // The sample number is split over two bytes around the 12-bit period: sample 17 with note
        // 12 (period 428, 0x1AC) gives 0x11, 0xAC, then 1 in the high half of the third byte.
        o.push_back(static_cast<uint8_t>((c.sample & 0xF0) | ((period >> 8) & 0x0F)));
        o.push_back(static_cast<uint8_t>(period & 0xFF));
        o.push_back(static_cast<uint8_t>(((c.sample & 0x0F) << 4) | (c.effect & 0x0F)));
        o.push_back(static_cast<uint8_t>(c.param & 0xFF));
      }
  }
  for (const ModSample &s : m.samples) {
    // Must trim exactly as the header loop does, or later samples would be read from the wrong
    // offset.
    size_t len = s.data.size() & ~static_cast<size_t>(1);
    if (len > 131070) len = 131070;
    for (size_t i = 0; i < len; ++i) o.push_back(static_cast<uint8_t>(s.data[i]));
  }
  return o;
}

bool write_mod(const char *path, const Module &m) { return write_file_bytes(path, encode_mod(m)); }
