// Two of the demo game's synthesised sounds, shared by the demo-data builder,
// which encodes them, and the walk, which looks for them in the audio capture.
// Mono samples at 44100 Hz.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace demo_sounds {

inline constexpr int kRate = 44100;
inline constexpr double kPi = 3.14159265358979323846;

// A spoken line's stand-in: a buzz with a gliding pitch under a formant that
// moves per syllable, shaped into syllables. The envelope (one value per
// sample, 0..1) also gives the lip data.
inline std::vector<double> SpokenLine(double baseHz, int syllables, uint32_t variation,
                                      std::vector<double>* envelope = nullptr) {
  const double syllable = 0.22;
  const double seconds = syllables * syllable + 0.3;
  std::vector<double> out(static_cast<size_t>(seconds * kRate));
  if (envelope) envelope->assign(out.size(), 0.0);
  double phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double s = static_cast<double>(i) / kRate;
    const int k = static_cast<int>(s / syllable);
    const double within = s - k * syllable;
    double env = 0;
    if (k < syllables) env = std::sin(kPi * within / syllable) * (0.7 + 0.3 * ((k * 7 + variation) % 3) / 2.0);
    env = std::max(env, 0.0);
    const double hz = baseHz * (1.0 + 0.08 * std::sin(2 * kPi * (0.7 + 0.1 * (variation % 4)) * s) - 0.1 * s / seconds);
    phase += 2 * kPi * hz / kRate;
    // The first eight harmonics weighted by a vowel's formant.
    const double formant = 600 + 300 * ((k + variation) % 4);
    double v = 0;
    for (int h = 1; h <= 8; ++h) {
      const double d = (h * hz - formant) / 400.0;
      v += std::sin(phase * h) * std::exp(-d * d) / h;
    }
    out[i] = v * (0.5 * env);
    if (envelope) (*envelope)[i] = env;
  }
  return out;
}

// Two knocks on wood.
inline std::vector<double> TwoKnocks() {
  std::vector<double> out(static_cast<size_t>(0.7 * kRate));
  for (double at : {0.05, 0.3}) {
    const size_t first = static_cast<size_t>(at * kRate);
    for (size_t i = 0; i < static_cast<size_t>(0.12 * kRate); ++i) {
      const double s = static_cast<double>(i) / kRate;
      out[first + i] += (std::sin(2 * kPi * 180 * s) + 0.5 * std::sin(2 * kPi * 410 * s)) * 0.6 * std::exp(-40 * s);
    }
  }
  return out;
}

}  // namespace demo_sounds
