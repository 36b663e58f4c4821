/*
 * Generates effects and music loops as float samples, picks a sound for a clip name, and resamples
 * loops at a varying pitch. Each recipe adds oscillators, noise and envelopes into a Track, which
 * finish scales into a Pcm. soundForClip yields a sound name and synthesize turns it into samples,
 * so a name added to the first needs a branch in the second. Recipes keep nothing between calls,
 * and the noise seed is fixed, so the same name and rate give the same samples. The read position
 * of resampleLoop belongs to its caller.
 */
#include "client/Synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>

namespace sc::client {

namespace {

constexpr float kTau = 6.28318530718f;

// Must stay lower case: soundForClip compares these with a lowered clip name.
const std::vector<std::string> kNames = {"engine", "impact", "typing", "barrier",  "complete",   "gameover",  "click",
                                         "star_1", "star_2", "star_3", "confetti", "music_menu", "music_game"};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
bool has(const std::string& s, const char* w) { return s.find(w) != std::string::npos; }

// Repeatable white noise.
struct Noise {
  // Must not be zero, since shifts and xors of zero give zero for ever.
  std::uint32_t s = 0x9e3779b9u;
  float next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    // The low 24 bits run from 0 to 16777215, which the division maps to 0..2 and the subtraction
    // to -1..1.
    return static_cast<float>(s & 0xffffff) / 8388607.5f - 1.0f;
  }
};

// Equal temperament with note 69 at 440 Hz; 12 notes up doubles it, so 81 is 880 Hz and 57 is 220
// Hz.
float midiHz(int note) { return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f); }

// A buffer that notes are added into; with wrap set, what runs past the end continues at the start,
// so the result loops without a seam.
struct Track {
  int rate;
  std::vector<float> buf;
  bool wrap;
  Track(int r, float seconds, bool w)
      : rate(r), buf(static_cast<std::size_t>(seconds * static_cast<float>(r))), wrap(w) {}
  // Mixes by addition, so notes may overlap. f gets the time since the note's own start, not the
  // track's, and is called in sample order, which lets a recipe keep filter state in captured
  // variables.
  void add(float atSeconds, float seconds, const std::function<float(float t, float len)>& f) {
    const long start = std::lround(atSeconds * static_cast<float>(rate));
    const long n = std::lround(seconds * static_cast<float>(rate));
    const long size = static_cast<long>(buf.size());
    for (long i = 0; i < n; ++i) {
      long k = start + i;
      // The remainder of a negative k is negative in C++, hence the second step: with size 100, k
      // = -1 gives 99. A wrapping track needs at least one sample.
      if (wrap) k = ((k % size) + size) % size;
      else if (k < 0 || k >= size) continue;
      buf[static_cast<std::size_t>(k)] += f(static_cast<float>(i) / static_cast<float>(rate), seconds);
    }
  }
};

// The lower of a rising and a falling ramp, held within 0..1. With len 0.4, attack 0.05 and
// release 0.2, t = 0.025 and t = 0.3 both give 0.5. An attack or release of 0 leaves that ramp
// out.
float env(float t, float len, float attack, float release) {
  float a = attack > 0 ? std::min(1.0f, t / attack) : 1.0f;
  float r = release > 0 ? std::min(1.0f, (len - t) / release) : 1.0f;
  return std::max(0.0f, std::min(a, r));
}
float tri(float phase) {  // phase in cycles
  float p = phase - std::floor(phase);
  // Starts at its peak: phase 0 gives 1, 0.25 gives 0 and 0.5 gives -1.
  return 4 * std::abs(p - 0.5f) - 1;
}
float saw(float phase) { return 2 * (phase - std::floor(phase)) - 1; }
float square(float phase, float duty = 0.5f) { return (phase - std::floor(phase)) < duty ? 1.0f : -1.0f; }

// Scales the loudest sample to exactly gain, so amplitudes inside a recipe only matter relative to
// each other: a mix peaking at 2 with gain 0.6 is multiplied by 0.3.
Pcm finish(Track& t, bool loop, float gain) {
  Pcm p;
  p.rate = t.rate;
  p.loopable = loop;
  float peak = 0;
  for (float v : t.buf) peak = std::max(peak, std::abs(v));
  // A silent or empty track has no peak to divide by and stays silent.
  float k = peak > 0 ? gain / peak : 0;
  p.samples.resize(t.buf.size());
  for (std::size_t i = 0; i < t.buf.size(); ++i) p.samples[i] = t.buf[i] * k;
  return p;
}

Pcm engine(int rate) {
  // One second holds whole cycles of every partial, so it loops cleanly.
  Track t(rate, 1.0f, true);
  Noise n;
  float lp = 0;
  t.add(0, 1.0f, [&](float x, float) {
    float firing = 0.6f + 0.4f * std::sin(kTau * 28 * x);  // cylinder pulses
    // Half a cycle in, so the loop's seam falls mid-ramp rather than on the saw's drop.
    float body = 0.55f * saw(56 * x + 0.5f) + 0.35f * std::sin(kTau * 28 * x) + 0.15f * square(112 * x + 0.5f, 0.3f);
    // A one-pole low-pass: lp moves 8% of the way to the new noise value each sample, leaving a
    // rumble. The share is per sample, not per second, so the cutoff shifts with the rate.
    lp += 0.08f * (n.next() - lp);
    return body * firing * 0.8f + lp * 0.6f;
  });
  return finish(t, true, 0.7f);
}

Pcm impact(int rate) {
  Track t(rate, 0.4f, false);
  Noise n;
  float lp = 0, bp = 0;
  t.add(0, 0.4f, [&](float x, float len) {
    lp += 0.25f * (n.next() - lp);
    bp += 0.05f * (lp - bp);
    // The difference of a fast and a slow low-pass is a band of noise: the slow one takes away the
    // rumble, the fast one has already dulled the top.
    float hiss = lp - bp;
    // The phase is 130x + 40x², whose slope is the pitch heard: 130 + 80x, rising from 130 Hz to
    // 162 Hz at 0.4 s.
    float hum = 0.5f * saw((130 + 40 * x) * x) + 0.3f * std::sin(kTau * 65 * x);
    return (0.55f * hiss + 0.45f * hum) * env(x, len, 0.05f, 0.2f);
  });
  return finish(t, false, 0.6f);
}

Pcm typing(int rate) {
  Track t(rate, 0.05f, false);
  Noise n;
  float prev = 0;
  t.add(0, 0.05f, [&](float x, float) {
    float w = n.next();
    // Subtracting the previous sample is a crude high-pass and leaves the noise as a dry tick.
    float hp = w - prev;
    prev = w;
    // The decay reaches about 0.001 at 0.05 s, so the sound can stop there without a release ramp.
    return (0.6f * hp + 0.5f * std::sin(kTau * 2400 * x)) * std::exp(-x * 140);
  });
  return finish(t, false, 0.5f);
}

Pcm click(int rate) {
  Track t(rate, 0.08f, false);
  t.add(0, 0.08f, [&](float x, float) {
    // Because f is multiplied by x again, the pitch falls twice as fast as f: from 1500 Hz to 540
    // Hz at 0.08 s, while f itself only reaches 1020.
    float f = 1500 - 6000 * x;
    return (std::sin(kTau * f * x) + 0.3f * std::sin(kTau * 3000 * x)) * std::exp(-x * 70);
  });
  return finish(t, false, 0.55f);
}

Pcm barrier(int rate) {
  Track t(rate, 0.9f, false);
  Noise n;
  float lp = 0;
  t.add(0, 0.9f, [&](float x, float len) {
    float f = 80 + 40 * x;  // motor spinning up
    lp += 0.1f * (n.next() - lp);
    return (0.5f * square(f * x, 0.4f) * 0.5f + 0.4f * lp) * env(x, len, 0.05f, 0.2f);
  });
  // Two warning beeps laid over the motor, each with its own short ramps so that it starts and
  // ends without a click.
  for (float at : {0.05f, 0.45f})
    t.add(at, 0.18f, [](float x, float len) { return 0.5f * square(880 * x) * env(x, len, 0.005f, 0.03f); });
  return finish(t, false, 0.55f);
}

// A struck tone: the note with its second and third harmonics, a 5 ms rise and an exponential
// fall. There is no release ramp, so len should leave time to fade; after 1.2 s about 1.5%
// remains.
void bell(Track& t, float at, int note, float len, float amp) {
  float f = midiHz(note);
  t.add(at, len, [=](float x, float) {
    float e = std::exp(-x * 3.5f) * std::min(1.0f, x / 0.005f);
    return amp * e * (std::sin(kTau * f * x) + 0.4f * std::sin(kTau * 2 * f * x) + 0.15f * std::sin(kTau * 3 * f * x));
  });
}

Pcm complete(int rate) {
  Track t(rate, 1.8f, false);
  const int notes[] = {72, 76, 79, 84};
  for (int i = 0; i < 4; ++i) bell(t, 0.11f * static_cast<float>(i), notes[i], 1.2f, i == 3 ? 1.0f : 0.7f);
  // The three lower notes return softly as a chord under the top note, which began at 0.33 s. They
  // end at 1.7 s, inside the 1.8 s track; a track that doesn't wrap drops anything later.
  for (int n : {72, 76, 79}) bell(t, 0.5f, n, 1.2f, 0.35f);
  return finish(t, false, 0.75f);
}

// A stage begins: two bells a fourth apart, short and light.
Pcm chime(int rate) {
  Track t(rate, 0.9f, false);
  bell(t, 0.0f, 79, 0.7f, 0.6f);
  bell(t, 0.14f, 84, 0.7f, 0.7f);
  return finish(t, false, 0.6f);
}

// A star landing in its slot: a bright two-note chime with a shimmer, each star a step higher.
Pcm star(int rate, int step) {
  Track t(rate, 0.9f, false);
  const int base = 79 + 2 * step;  // G5, A5, B5
  bell(t, 0, base, 0.8f, 0.8f);
  bell(t, 0.07f, base + 12, 0.7f, 0.45f);
  Noise n;
  t.add(0, 0.35f,
        [&n](float x, float len) { return 0.12f * n.next() * std::sin(kTau * 6000 * x) * env(x, len, 0.002f, 0.3f); });
  return finish(t, false, 0.6f);
}

// Paper thrown into the air: a soft pop and a rustle that falls away.
Pcm confetti(int rate) {
  Track t(rate, 1.1f, false);
  Noise n;
  float lp = 0;
  // The pop's pitch is the slope of 220x - 1800x², so it drops from 220 Hz to about 4 Hz in 0.06
  // s.
  t.add(0, 0.06f, [](float x, float) { return std::sin(kTau * (220 - 1800 * x) * x) * std::exp(-x * 60); });
  t.add(0.02f, 1.05f, [&](float x, float len) {
    lp += 0.35f * (n.next() - lp);
    float flutter = 0.6f + 0.4f * std::sin(kTau * 23 * x) * std::sin(kTau * 7 * x);
    return 0.5f * lp * flutter * env(x, len, 0.01f, 0.8f);
  });
  return finish(t, false, 0.5f);
}

Pcm gameover(int rate) {
  Track t(rate, 1.9f, false);
  // Three falling semitones, 0.32 s apart and 0.3 s long, leave small gaps; the last note, 64,
  // enters at 0.96 s, the next place in that rhythm.
  const int notes[] = {67, 66, 65};
  for (int i = 0; i < 3; ++i) {
    float f = midiHz(notes[i]);
    t.add(0.32f * static_cast<float>(i), 0.3f,
          [=](float x, float len) { return 0.6f * (tri(f * x) + 0.3f * square(f * x)) * env(x, len, 0.01f, 0.08f); });
  }
  // The last note sags and wobbles.
  float f = midiHz(64);
  t.add(0.96f, 0.9f, [=](float x, float len) {
    // The phase is bent directly: the squared term lowers the pitch by 4 Hz for each second, and
    // the sine sways it five times a second. Both waves share ph, so they stay in step.
    float ph = f * x - 2.0f * x * x + 0.15f * std::sin(kTau * 5 * x);
    return 0.6f * (tri(ph) + 0.3f * square(ph)) * env(x, len, 0.01f, 0.35f);
  });
  return finish(t, false, 0.7f);
}

// A loop of bars: chords (root notes, as midi), a pad, a bass line, a plucked arpeggio and drums.
Pcm music(int rate, float bpm, const std::vector<std::vector<int>>& chords, bool driving) {
  const float beat = 60.0f / bpm;
  const float bar = 4 * beat;
  const float total = bar * static_cast<float>(chords.size());
  Track t(rate, total, true);
  Noise n;
  for (std::size_t c = 0; c < chords.size(); ++c) {
    const float at = bar * static_cast<float>(c);
    const auto& ch = chords[c];
    // Pad: soft triangle chord over the whole bar.
    for (int note : ch) {
      float f = midiHz(note);
      t.add(at, bar, [=](float x, float len) { return 0.10f * tri(f * x) * env(x, len, 0.25f, 0.3f); });
    }
    // Bass: root an octave down, on beats (eighths when driving).
    const int steps = driving ? 8 : 4;
    for (int s = 0; s < steps; ++s) {
      float f = midiHz(ch[0] - 12);
      float len = bar / static_cast<float>(steps) * 0.9f;
      t.add(at + bar * static_cast<float>(s) / static_cast<float>(steps), len, [=](float x, float l) {
        return 0.32f * (0.7f * tri(f * x) + 0.3f * square(f * x, 0.25f)) * env(x, l, 0.005f, 0.05f);
      });
    }
    // Arpeggio of eighths.
    for (int s = 0; s < 8; ++s) {
      // Cycles through the chord and lifts the second half an octave. For 60, 64, 67 the eight
      // notes are 60, 64, 67, 60, 76, 79, 72, 76.
      int note = ch[static_cast<std::size_t>(s) % ch.size()] + (s >= 4 ? 12 : 0);
      float f = midiHz(note);
      t.add(at + beat * 0.5f * static_cast<float>(s), beat * 0.45f, [=](float x, float) {
        return 0.13f * (square(f * x, 0.3f) * 0.5f + std::sin(kTau * f * x)) * std::exp(-x * 9);
      });
    }
    // Drums.
    for (int b = 0; b < 4; ++b) {
      float bt = at + beat * static_cast<float>(b);
      // The kick falls on every beat when driving, otherwise on the first and third. Noise hits on
      // the second and fourth beats are for driving only; the short tick between beats is in both.
      if (driving || b % 2 == 0)
        t.add(bt, 0.25f, [](float x, float) {
          float f = 120 * std::exp(-x * 18) + 45;
          return 0.55f * std::sin(kTau * f * x) * std::exp(-x * 12);
        });
      if (driving && (b == 1 || b == 3))
        t.add(bt, 0.2f, [&n](float x, float) { return 0.22f * n.next() * std::exp(-x * 22); });
      t.add(bt + beat * 0.5f, 0.05f, [&n](float x, float) { return 0.08f * n.next() * std::exp(-x * 90); });
    }
  }
  return finish(t, true, 0.6f);
}

}  // namespace

const std::vector<std::string>& soundNames() { return kNames; }

// Tries exact names first, then fragments found anywhere in the lowered name. The first match
// wins, so the order of the tests is part of the result: "barrier_motor" gives engine. known may
// be null; when given, it tells a match from the fallback.
std::string soundForClip(const std::string& clipName, bool isMusic, bool* known) {
  const std::string s = lower(clipName);
  auto found = [&](const char* name) {
    if (known) *known = true;
    return std::string(name);
  };
  for (auto& n : kNames)
    if (s == n) return found(n.c_str());
  // A music word decides before any effect does: "Main Theme" gives music_menu and "Game Over
  // Music" gives music_game. With isMusic alone and no such word, the name goes on to the effect
  // tests.
  if (has(s, "music") || has(s, "theme") || has(s, "song") || has(s, "bgm") || isMusic) {
    if (has(s, "menu") || has(s, "main") || has(s, "title")) return found("music_menu");
    if (has(s, "music") || has(s, "theme") || has(s, "song") || has(s, "bgm") || has(s, "game") || has(s, "level") ||
        has(s, "city"))
      return found("music_game");
  }
  if (has(s, "engine") || has(s, "drone") || has(s, "motor") || has(s, "idle")) return found("engine");
  if (has(s, "impact") || has(s, "hydraul") || has(s, "arm") || has(s, "crane") || has(s, "jack"))
    return found("impact");
  if (has(s, "typ") || has(s, "keystroke")) return found("typing");
  if (has(s, "barrier") || has(s, "gate")) return found("barrier");
  // Has to come before the plain "chime" test, which would take these names too. The last
  // character picks the star, and anything but 2 or 3 means the first.
  if (has(s, "starchime")) return found(s.back() == '2' ? "star_2" : s.back() == '3' ? "star_3" : "star_1");
  if (has(s, "confetti") || has(s, "popper")) return found("confetti");
  if (has(s, "complete") || has(s, "win") || has(s, "success") || has(s, "victory")) return found("complete");
  if (has(s, "over") || has(s, "fail") || has(s, "lose") || has(s, "lost")) return found("gameover");
  if (has(s, "chime") || has(s, "cue")) return found("chime");
  if (has(s, "click") || has(s, "button") || has(s, "tap")) return found("click");
  if (known) *known = false;
  return isMusic ? "music_game" : "click";
}

// Expects the exact names soundForClip returns; any other gives a default Pcm. The samples are
// computed anew on each call.
Pcm synthesize(const std::string& sound, int rate) {
  if (sound == "engine") return engine(rate);
  if (sound == "impact") return impact(rate);
  if (sound == "typing") return typing(rate);
  if (sound == "barrier") return barrier(rate);
  if (sound == "complete") return complete(rate);
  if (sound == "gameover") return gameover(rate);
  if (sound == "click") return click(rate);
  if (sound == "chime") return chime(rate);
  if (sound == "star_1") return star(rate, 0);
  if (sound == "star_2") return star(rate, 1);
  if (sound == "star_3") return star(rate, 2);
  if (sound == "confetti") return confetti(rate);
  // C  Am  F  G, unhurried.
  if (sound == "music_menu") return music(rate, 96, {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}}, false);
  // Am F C G twice, then Dm F G G: driving.
  if (sound == "music_game")
    return music(rate, 124,
                 {{57, 60, 64},
                  {53, 57, 60},
                  {60, 64, 67},
                  {55, 59, 62},
                  {57, 60, 64},
                  {53, 57, 60},
                  {62, 65, 69},
                  {55, 59, 62}},
                 true);
  return {};
}

float enginePitch(float speed, float gearTop, float throttle) {
  // A NaN would pass through clamp and reach the pitch.
  if (!std::isfinite(speed)) speed = 0;
  if (!std::isfinite(throttle)) throttle = 0;
  const float through = gearTop > 0 ? std::clamp(std::fabs(speed) / gearTop, 0.0f, 1.0f) : 0.0f;
  // The pedal alone lifts an idling engine a little; the road speed does the rest.
  return 0.75f + 0.8f * through + 0.15f * std::clamp(throttle, 0.0f, 1.0f);
}

// length and frames count stereo pairs, so loop holds 2 x length values and out needs room for 2 x
// frames. pos is a fractional frame that the caller keeps between calls; resetting it would make
// the sound jump.
void resampleLoop(const std::int16_t* loop, std::size_t length, double& pos, float pitch, std::int16_t* out,
                  int frames) {
  if (!loop || length == 0) {
    std::fill(out, out + 2 * std::max(frames, 0), std::int16_t{0});
    return;
  }
  const double len = static_cast<double>(length);
  const double step = std::isfinite(pitch) ? std::clamp(static_cast<double>(pitch), 0.0, 8.0) : 1.0;
  // Written as a negation so that NaN, which fails both comparisons, also restarts the loop.
  if (!(pos >= 0 && pos < len)) pos = 0;
  for (int i = 0; i < frames; ++i) {
    const auto a = static_cast<std::size_t>(pos);
    // The last frame blends into the first, which keeps the join smooth. With length 3, pos 2.5
    // mixes frames 2 and 0 equally, and a step of 1 then takes pos to 3.5, wrapped to 0.5.
    const std::size_t b = a + 1 < length ? a + 1 : 0;
    const double f = pos - static_cast<double>(a);
    for (int c = 0; c < 2; ++c) {
      const double v =
          (1 - f) * loop[a * 2 + static_cast<std::size_t>(c)] + f * loop[b * 2 + static_cast<std::size_t>(c)];
      out[i * 2 + c] = static_cast<std::int16_t>(std::lround(v));
    }
    pos += step;
    // One subtraction of len would not be enough when a step of up to 8 spans a very short loop
    // more than once.
    if (pos >= len) pos = std::fmod(pos, len);
  }
}

}  // namespace sc::client
