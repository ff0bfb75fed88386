// Makes the demo game's music and sound effects: small synthesised pieces,
// generated from fixed seeds so every build makes the same files. Writes WAV
// files into the folders kvtool packs (bgm, ogm, se, seloop).
//
//   make_sound OUT_DIR

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/random.h"
#include "base/wav.h"

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979;

struct Buffer {
  int channels;
  std::vector<double> data;  // interleaved, -1..1
  Buffer(int ch, double seconds) : channels(ch), data(static_cast<size_t>(seconds * kRate) * ch, 0.0) {}
  size_t Frames() const { return data.size() / channels; }
  void Add(size_t frame, int channel, double v) {
    if (frame < Frames()) data[frame * channels + channel] += v;
  }
};

double Midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// A soft tone with a few harmonics and an attack-release envelope.
void Note(Buffer& b, double start, double length, int note, double level, double pan = 0.5) {
  const size_t first = static_cast<size_t>(start * kRate);
  const size_t count = static_cast<size_t>(length * kRate);
  const double f = Midi(note);
  for (size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double env = std::min(1.0, t / 0.04) * std::exp(-2.2 * t / length);
    const double v = level * env *
                     (std::sin(2 * kPi * f * t) + 0.35 * std::sin(4 * kPi * f * t) + 0.15 * std::sin(6 * kPi * f * t));
    if (b.channels == 2) {
      b.Add(first + i, 0, v * (1 - pan) * 2 * 0.5);
      b.Add(first + i, 1, v * pan * 2 * 0.5);
    } else {
      b.Add(first + i, 0, v);
    }
  }
}

void Save(const std::string& path, const Buffer& b) {
  kv::WavData wav;
  wav.channels = b.channels;
  wav.sampleRate = kRate;
  wav.samples.reserve(b.data.size());
  for (double v : b.data) wav.samples.push_back(static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32000)));
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  if (!kv::WriteWav(path, wav)) {
    std::fprintf(stderr, "make_sound: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// A calm harbour theme: arpeggiated chords over a bass line, 16 seconds,
// made to loop from its second bar (4 s).
Buffer HarbourTheme() {
  Buffer b(2, 16.0);
  const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {55, 59, 62}, {52, 55, 59}};
  for (int bar = 0; bar < 4; ++bar) {
    const double start = bar * 4.0;
    Note(b, start, 4.0, chords[bar][0] - 12, 0.22, 0.5);
    for (int step = 0; step < 8; ++step)
      Note(b, start + step * 0.5, 0.9, chords[bar][step % 3] + (step >= 6 ? 12 : 0), 0.12, 0.3 + 0.05 * step);
  }
  const int melody[] = {76, 74, 72, 71, 72, 74, 76, 79, 77, 76, 74, 72, 71, 72, 74, 72};
  for (int i = 0; i < 16; ++i) Note(b, i * 1.0, 0.95, melody[i], 0.1, 0.6);
  return b;
}

// The keeper's waltz for the Ogg piece: 12 seconds in three-four time.
Buffer KeeperWaltz() {
  Buffer b(2, 12.0);
  const int roots[4] = {50, 55, 57, 45};
  for (int bar = 0; bar < 8; ++bar) {
    const double start = bar * 1.5;
    const int root = roots[bar % 4];
    Note(b, start, 1.4, root, 0.25, 0.5);
    Note(b, start + 0.5, 0.45, root + 12 + 4, 0.1, 0.35);
    Note(b, start + 1.0, 0.45, root + 12 + 7, 0.1, 0.65);
    Note(b, start, 1.4, root + 24 + (bar % 2 ? 7 : 4), 0.08, 0.7);
  }
  return b;
}

// A bell: inharmonic partials dying away.
Buffer Chime() {
  Buffer b(1, 1.6);
  const double partials[] = {1.0, 2.76, 5.4, 8.93};
  for (size_t i = 0; i < b.Frames(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    double v = 0;
    for (int k = 0; k < 4; ++k) v += std::sin(2 * kPi * 880 * partials[k] * t) * std::exp(-t * (2.5 + k)) / (k + 1);
    b.data[i] = 0.5 * v;
  }
  return b;
}

// Three knocks on a wooden door.
Buffer Knock() {
  Buffer b(1, 1.0);
  kv::Random random(3);
  for (int knock = 0; knock < 3; ++knock) {
    const size_t start = static_cast<size_t>((0.05 + knock * 0.22) * kRate);
    for (size_t i = 0; i < 2500; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double noise = (random.Next() / 16384.0 - 1.0);
      b.Add(start + i, 0, std::exp(-t * 60) * (0.7 * std::sin(2 * kPi * 180 * t) + 0.3 * noise));
    }
  }
  return b;
}

// Waves on the shore: filtered noise swelling every four seconds, made to loop.
Buffer Waves() {
  Buffer b(1, 8.0);
  kv::Random random(9);
  double low = 0;
  for (size_t i = 0; i < b.Frames(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    low += 0.04 * ((random.Next() / 16384.0 - 1.0) - low);
    const double swell = 0.35 + 0.65 * std::pow(std::sin(kPi * t / 4.0), 2);
    b.data[i] = 1.6 * low * swell;
  }
  return b;
}

// The interface sounds of choices: "SSE02" as the options appear (a soft
// rising pair of notes), "SSE01" when one is taken (a brighter, quicker pair).
Buffer ChoiceOpens() {
  Buffer b(1, 0.7);
  Note(b, 0.0, 0.45, 67, 0.22);
  Note(b, 0.12, 0.55, 74, 0.18);
  return b;
}

Buffer ChoiceTaken() {
  Buffer b(1, 0.6);
  Note(b, 0.0, 0.3, 79, 0.2);
  Note(b, 0.07, 0.5, 86, 0.16);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sound OUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  Save(dir + "/bgm/M01.wav", HarbourTheme());
  FILE* loop = std::fopen((dir + "/bgm/M01.loop").c_str(), "w");
  if (!loop) return 1;
  std::fprintf(loop, "%d\n", 4 * kRate);
  std::fclose(loop);
  Save(dir + "/ogm/M02.wav", KeeperWaltz());
  Save(dir + "/se/SEchime.wav", Chime());
  Save(dir + "/se/SEknock.wav", Knock());
  Save(dir + "/seloop/SEwaves.wav", Waves());
  Save(dir + "/se/SSE01.wav", ChoiceTaken());
  Save(dir + "/se/SSE02.wav", ChoiceOpens());
  return 0;
}
