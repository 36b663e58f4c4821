#pragma once
// Every sound of the game, made by code at start-up: no sound files. Scenes name clips freely;
// soundForClip picks the synthesized sound a clip name stands for.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sc::client {

// The sounds there are: "engine", "impact", "typing", "barrier", "complete", "gameover", "click",
// "star_1", "star_2", "star_3" (a star of a won level landing), "confetti", "music_menu",
// "music_game".
const std::vector<std::string>& soundNames();

// The sound a clip plays, by its name: an exact sound name, or a word in it ("Engine_Loop" is
// "engine", "Menu Music" is "music_menu", "crane_hydraulic" is "impact"). Unknown names of
// music clips play the gameplay music, other unknown names the button click; `known` tells which.
std::string soundForClip(const std::string& clipName, bool music, bool* known = nullptr);

struct Pcm {
  int rate = 44100;
  std::vector<float> samples;  // mono, -1..1
  bool loopable = false;       // made to repeat without a seam
  float seconds() const { return rate > 0 ? static_cast<float>(samples.size()) / static_cast<float>(rate) : 0; }
};

// An unknown name gives an empty sound.
Pcm synthesize(const std::string& sound, int rate = 44100);

// The rate the engine loop plays at for a vehicle doing `speed` in a gear that tops out at
// `gearTop`, with the pedal at `throttle` (0..1): a low idle at rest, rising through the gear,
// dropping back when the next gear takes over.
float enginePitch(float speed, float gearTop, float throttle);

// Plays a looping sound at `pitch` times its rate: fills `frames` stereo frames of `out` from the
// `length` frames of interleaved stereo `loop`, from read position `pos` (kept for the next call).
void resampleLoop(const std::int16_t* loop, std::size_t length, double& pos, float pitch, std::int16_t* out,
                  int frames);

}  // namespace sc::client
