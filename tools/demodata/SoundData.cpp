// The demo's sound packs, synthesised here and encoded with libvorbisenc:
// music with loop starts, scenario effects, the six interface sounds, a voice
// for every spoken line with its lip data and a voice of the gallery, the system voices (the
// title calls and the silent stream come with the title's data, TitleArt.cpp).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "DemoData.h"
#include "LibApp/Crc16.h"
#include "support/DemoSounds.h"
#include "support/SoundPackWriter.h"

namespace demo {
namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// A stereo mix being written: float samples, clipped when encoded.
class Track {
 public:
  explicit Track(double seconds) : m_left(static_cast<size_t>(seconds * kRate)), m_right(m_left.size()) {}
  // The same samples on both sides.
  explicit Track(const std::vector<double>& mono) : m_left(mono), m_right(mono) {}
  size_t Frames() const { return m_left.size(); }
  void Add(size_t frame, double left, double right) {
    if (frame >= m_left.size()) return;
    m_left[frame] += left;
    m_right[frame] += right;
  }
  double Level(size_t frame) const { return frame < m_left.size() ? std::fabs(m_left[frame]) : 0.0; }
  std::vector<int16_t> Pcm() const {
    std::vector<int16_t> pcm(m_left.size() * 2);
    for (size_t i = 0; i < m_left.size(); ++i) {
      pcm[2 * i] = Clip(m_left[i]);
      pcm[2 * i + 1] = Clip(m_right[i]);
    }
    return pcm;
  }

 private:
  static int16_t Clip(double v) { return static_cast<int16_t>(std::clamp(v, -1.0, 1.0) * 32000.0); }
  std::vector<double> m_left, m_right;
};

double NoteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// A plucked note: a few harmonics under a fast attack and an exponential decay; pan -1..1.
void Pluck(Track& t, double start, double length, int midi, double gain, double pan) {
  const double hz = NoteHz(midi);
  const size_t first = static_cast<size_t>(start * kRate), count = static_cast<size_t>(length * kRate);
  for (size_t i = 0; i < count; ++i) {
    const double s = static_cast<double>(i) / kRate;
    const double env = std::min(1.0, s / 0.01) * std::exp(-3.0 * s / length) * std::min(1.0, (length - s) / 0.02);
    const double w = std::sin(2 * kPi * hz * s) + 0.4 * std::sin(4 * kPi * hz * s) + 0.15 * std::sin(6 * kPi * hz * s);
    const double v = w * env * gain;
    t.Add(first + i, v * (1.0 - pan) * 0.5, v * (1.0 + pan) * 0.5);
  }
}

// A soft pad chord held for its length.
void Pad(Track& t, double start, double length, const std::vector<int>& chord, double gain) {
  const size_t first = static_cast<size_t>(start * kRate), count = static_cast<size_t>(length * kRate);
  for (size_t i = 0; i < count; ++i) {
    const double s = static_cast<double>(i) / kRate;
    const double env = std::min({1.0, s / 0.3, (length - s) / 0.3});
    double v = 0;
    for (int note : chord) v += std::sin(2 * kPi * NoteHz(note) * s);
    v *= gain * env / static_cast<double>(chord.size());
    t.Add(first + i, v, v * 0.9);
  }
}

struct Phrase {
  std::vector<int> melody;  // one note per beat, 0 a rest
  std::vector<std::vector<int>> chords;  // one chord per bar of four beats
};

// Music: the phrase's chords under its melody, bars of four beats.
Track Music(const Phrase& phrase, double beat) {
  const double seconds = beat * static_cast<double>(phrase.melody.size()) + 0.5;
  Track t(seconds);
  for (size_t bar = 0; bar < phrase.chords.size(); ++bar) {
    Pad(t, bar * 4 * beat, 4 * beat, phrase.chords[bar], 0.25);
    Pluck(t, bar * 4 * beat, 2 * beat, phrase.chords[bar][0] - 12, 0.3, -0.3);
  }
  for (size_t i = 0; i < phrase.melody.size(); ++i)
    if (phrase.melody[i] != 0) Pluck(t, i * beat, beat * 1.5, phrase.melody[i], 0.35, 0.3);
  return t;
}

testsupport::PackEntry Entry(const Track& t, uint32_t loopStart = 0) {
  testsupport::PackEntry e;
  e.stream = testsupport::EncodeVorbis(t.Pcm(), 2, kRate);
  e.loopStart = loopStart;
  e.totalSamples = static_cast<uint32_t>(t.Frames());
  return e;
}

// A chirp from one frequency to another with a decaying envelope.
Track Chirp(double seconds, double fromHz, double toHz, double gain) {
  Track t(seconds);
  double phase = 0;
  for (size_t i = 0; i < t.Frames(); ++i) {
    const double s = static_cast<double>(i) / kRate;
    phase += 2 * kPi * (fromHz + (toHz - fromHz) * s / seconds) / kRate;
    const double v = std::sin(phase) * gain * std::min(1.0, s / 0.005) * std::exp(-4.0 * s / seconds);
    t.Add(i, v, v);
  }
  return t;
}

// Filtered noise under an envelope that rises and falls (wind), from the builder's own generator.
Track Wind(double seconds, double gain) {
  Track t(seconds);
  uint32_t seed = 12345;
  double low = 0, low2 = 0;
  for (size_t i = 0; i < t.Frames(); ++i) {
    seed = seed * 1103515245u + 12345u;
    const double n = static_cast<double>((seed >> 16) & 0x7FFF) / 16384.0 - 1.0;
    low += 0.05 * (n - low);
    low2 += 0.05 * (low - low2);
    const double s = static_cast<double>(i) / kRate;
    const double env = std::sin(kPi * s / seconds);
    t.Add(i, low2 * gain * env * 6, low2 * gain * env * 5);
  }
  return t;
}

// Two knocks on wood.
Track Knock() { return Track(demo_sounds::TwoKnocks()); }

// A bell: inharmonic partials with long decays.
Track Bell(double seconds, double hz) {
  Track t(seconds);
  const double partials[][2] = {{1.0, 0.5}, {2.76, 0.25}, {5.4, 0.12}, {8.93, 0.06}};
  for (size_t i = 0; i < t.Frames(); ++i) {
    const double s = static_cast<double>(i) / kRate;
    double v = 0;
    for (const auto& p : partials) v += p[1] * std::sin(2 * kPi * hz * p[0] * s) * std::exp(-s * 2.5 * p[0]);
    t.Add(i, v * 0.8, v * 0.7);
  }
  return t;
}

// A spoken line stand-in: a buzzing voice with a gliding pitch and a vowel
// formant, shaped into syllables. The envelope also gives the lip data.
struct Voice {
  Track track;
  std::vector<double> envelope;  // one value per frame, 0..1
};

Voice Speak(double baseHz, int syllables, uint32_t variation) {
  Voice voice{Track(0.0), {}};
  const std::vector<double> samples = demo_sounds::SpokenLine(baseHz, syllables, variation, &voice.envelope);
  voice.track = Track(samples);
  return voice;
}

// "LQ00": u16 rate, u32 count, one level per 1/rate s, CRC-16 stored high byte first.
std::vector<u8> LipData(const std::vector<double>& envelope, u16 rate) {
  const size_t step = kRate / rate;
  std::vector<u8> levels;
  for (size_t at = 0; at < envelope.size(); at += step) {
    double peak = 0;
    for (size_t i = at; i < std::min(at + step, envelope.size()); ++i) peak = std::max(peak, envelope[i]);
    levels.push_back(static_cast<u8>(std::clamp(peak, 0.0, 1.0) * 255.0));
  }
  std::vector<u8> out = {'L', 'Q', '0', '0', static_cast<u8>(rate), static_cast<u8>(rate >> 8)};
  const u32 count = static_cast<u32>(levels.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(count >> (8 * i)));
  out.insert(out.end(), levels.begin(), levels.end());
  const u16 crc = Crc16(out.data(), out.size(), nullptr);
  out.push_back(static_cast<u8>(crc >> 8));
  out.push_back(static_cast<u8>(crc));
  return out;
}

void WritePack(Output& out, const std::string& relative, const std::vector<testsupport::PackEntry>& entries) {
  for (const auto& e : entries)
    if (e.stream.empty()) {
      out.Fail("vorbis encoding failed for " + relative);
      return;
    }
  out.Write(relative, testsupport::SoundPack(entries));
}

// The speaking characters: Haru (voice pack 0) and Sou (voice pack 1); the
// syllable counts follow the lines of the story (demo/scenario/01-story.txt).
constexpr double kHaruHz = 250.0, kSouHz = 130.0;
const std::vector<int> kHaruLines = {6, 9, 7, 8, 5, 10};
const std::vector<int> kSouLines = {7, 6, 9, 8, 6, 7};

void BuildVoices(Output& out, const std::string& pack, double hz, const std::vector<int>& lines) {
  std::vector<testsupport::PackEntry> entries;
  for (size_t n = 0; n < lines.size(); ++n) {
    Voice v = Speak(hz, lines[n], static_cast<uint32_t>(n));
    entries.push_back(Entry(v.track));
    // The lip name of a line is its pack and entry: "bv0000_003" for entry 3 of BV0000.bin.
    char name[32];
    std::snprintf(name, sizeof name, "%s_%03zu.lq", pack.c_str(), n);
    out.AddToArchive("HD/lq.arc", name, LipData(v.envelope, 30));
  }
  std::string upper = pack;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
  WritePack(out, "CD/" + upper + ".bin", entries);
}

void BuildSound(Output& out) {
  // Music, BM0000.bin: BGM 1 the morning (the story's theme), 2 the evening,
  // 3 the night, 4 the dawn (the ending), 5 and 6 short cues, 7 the title's
  // theme, 8 to 16 below. Each loops from the start of its second bar.
  const double beat = 0.5;
  const Phrase morning{{69, 0, 72, 71, 69, 67, 64, 0, 65, 67, 69, 72, 71, 0, 67, 0, 69, 72, 76, 74, 72, 71, 69, 0},
                       {{57, 60, 64}, {53, 57, 60}, {55, 59, 62}, {57, 60, 64}, {53, 57, 60}, {52, 56, 59}}};
  const Phrase evening{{64, 0, 67, 66, 64, 62, 59, 0, 60, 62, 64, 67, 66, 0, 62, 0},
                       {{52, 55, 59}, {48, 52, 55}, {50, 54, 57}, {52, 55, 59}}};
  const Phrase night{{57, 0, 0, 60, 59, 0, 0, 55, 57, 0, 0, 52, 53, 0, 0, 0},
                     {{45, 48, 52}, {41, 45, 48}, {43, 47, 50}, {45, 48, 52}}};
  const Phrase dawn{{72, 76, 79, 76, 74, 77, 81, 0, 72, 76, 79, 84, 83, 79, 74, 0},
                    {{60, 64, 67}, {62, 65, 69}, {60, 64, 67}, {55, 59, 62}}};
  const Phrase cueA{{76, 79, 83, 0, 81, 79, 76, 0}, {{64, 67, 71}, {60, 64, 67}}};
  const Phrase cueB{{62, 0, 65, 0, 64, 0, 60, 0}, {{50, 53, 57}, {48, 52, 55}}};
  const Phrase title{{67, 71, 74, 0, 72, 71, 69, 67, 69, 71, 72, 76, 74, 0, 71, 0},
                     {{55, 59, 62}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}}};
  const uint32_t bar = static_cast<uint32_t>(4 * beat * kRate), slowBar = static_cast<uint32_t>(4 * 0.7 * kRate);
  std::vector<testsupport::PackEntry> music{
      Entry(Music(morning, beat), bar), Entry(Music(evening, beat), bar), Entry(Music(night, 0.7), slowBar),
      Entry(Music(dawn, beat), bar),    Entry(Music(cueA, beat), bar),    Entry(Music(cueB, beat), bar),
      Entry(Music(title, beat), bar)};
  // BGM 8 to 16 for the extra menu's music page, the title's theme moved up
  // or down a step each; 12 is the menu's own music. 15 is the staff roll's
  // song instead: the dawn's theme slower, eight times over (a minute and a
  // half), played once.
  for (int n = 8; n <= 16; ++n) {
    if (n == 15) {
      Phrase song;
      for (int i = 0; i < 8; ++i) {
        song.melody.insert(song.melody.end(), dawn.melody.begin(), dawn.melody.end());
        song.chords.insert(song.chords.end(), dawn.chords.begin(), dawn.chords.end());
      }
      music.push_back(Entry(Music(song, 0.75), static_cast<uint32_t>(4 * 0.75 * kRate)));
      continue;
    }
    Phrase moved = title;
    for (int& note : moved.melody)
      if (note) note += n - 12;
    for (auto& chord : moved.chords)
      for (int& note : chord) note += n - 12;
    music.push_back(Entry(Music(moved, beat), bar));
  }
  WritePack(out, "HD/BM0000.bin", music);

  // Scenario effects, pack K0000.bin: a knock, a bell, the wind.
  WritePack(out, "HD/K0000.bin", {Entry(Knock()), Entry(Bell(2.0, 660)), Entry(Wind(2.5, 0.5))});

  // The six interface sounds: decide, cancel, cursor, open, close, error.
  WritePack(out, "HD/k0000.bin",
            {Entry(Chirp(0.12, 880, 1320, 0.5)), Entry(Chirp(0.15, 660, 330, 0.5)), Entry(Chirp(0.05, 1500, 1500, 0.3)),
             Entry(Chirp(0.2, 440, 880, 0.4)), Entry(Chirp(0.2, 880, 440, 0.4)), Entry(Chirp(0.3, 220, 200, 0.6))});

  BuildVoices(out, "bv0000", kHaruHz, kHaruLines);
  BuildVoices(out, "bv0001", kSouHz, kSouLines);

  // The gallery's voice; entries 1 to 31 the gallery mode's spoken comments
  // (sound number = comment voice + 1).
  std::vector<testsupport::PackEntry> cgVoices{Entry(Speak(kHaruHz, 6, 3).track)};
  for (uint32_t n = 1; n < 32; ++n) cgVoices.push_back(Entry(Speak(n % 2 ? kSouHz : kHaruHz, 3, 200 + n).track));
  WritePack(out, "HD/cgv.bin", cgVoices);
  // The extra menu gallery's spoken comments, one for each of its 65 thumbnails.
  std::vector<testsupport::PackEntry> comments;
  for (uint32_t n = 0; n < 65; ++n) comments.push_back(Entry(Speak(n % 2 ? kSouHz : kHaruHz, 2, n).track));
  WritePack(out, "HD/extra_comment.bin", comments);
  // The system voices: fourteen short clips for each of the four speakers.
  const double speakers[4] = {kHaruHz, kSouHz, 210.0, 160.0};
  std::vector<testsupport::PackEntry> systemVoices;
  for (uint32_t n = 0; n < 56; ++n) systemVoices.push_back(Entry(Speak(speakers[n / 14], 2 + n % 3, 100 + n).track));
  WritePack(out, "HD/wss.bin", systemVoices);
}

}  // namespace

DEMO_BUILDER("sound", BuildSound);

}  // namespace demo
