#pragma once
// Sound through SDL2_mixer. Each frame it drains the engine's audio events (play, one-shot, stop
// of an AudioSource) and sets every playing voice to its source's volume times the listener
// volume, so a change of either is heard at once. Clips are the synthesized sounds of Synth.h.
// Without an audio device it stays silent and says so once.
#include <SDL_mixer.h>

#include <array>
#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/Threads.h"
#include "platform/Audio.h"

namespace sc {
class Engine;
class Log;
}  // namespace sc

namespace sc::client {

class AudioOut {
 public:
  // How the sounds are made: on a worker thread from the start, or, where there is no thread
  // to make them on (the browser), one a frame (at each update), those asked for first.
  enum class Making { OnWorker, OnePerFrame };
  explicit AudioOut(Log& log, Making making = workersAreThreads() ? Making::OnWorker : Making::OnePerFrame);
  ~AudioOut();
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;

  bool open() const { return open_; }
  // `listener`, when given, is where the player hears from: sources marked spatial fade with
  // their distance from it.
  void update(Engine& engine, const Vec3* listener = nullptr);
  // A sound of the interface itself (a button click), at the listener volume times `volume`.
  void playUi(const std::string& sound, float volume);
  void stopAll();
  // Volume of every sound but the music, 0..1 (the player's setting).
  float effectsVolume = 1;
  // Holds every playing sound where it is (the app is covered) and lets it go on again.
  void setPaused(bool paused);

  // For tests: voices playing for a source, and the volume (0..128) set on them last.
  int voicesOf(const AudioSource* src) const;
  int lastVolumeOf(const AudioSource* src) const;
  int voiceCount() const { return static_cast<int>(voices_.size()); }
  // For tests: the rate a source's engine loop is asked to play at (0 when it is not pitched).
  float pitchOf(const AudioSource* src) const;

  static constexpr int kChannels = 48;
  // A source's own clip asked for before its sound is made starts once it is (music a moment
  // late rather than a stalled frame); so does a looping clip already playing when the sound
  // starts (music that began before the first touch let the page sound). Waits until every sound
  // is made (tests; one frame at a time makes them all at once).
  void waitForSounds();
  // Sounds not made yet.
  int soundsToMake() const;

 private:
  struct Chunk {
    std::vector<Sint16> pcm;  // interleaved stereo
    Mix_Chunk* chunk = nullptr;
  };
  struct Voice {
    Ref<AudioSource> src;  // empty for interface sounds
    int channel = -1;
    std::string sound;
    float scale = 1;
    bool main = false;  // the source's own clip, not a one-shot
    bool ui = false;    // an interface sound, with no source
    int volume = 0;
    bool pitched = false;  // a vehicle's engine loop, played at a rate that follows the vehicle
  };
  // What the mixer thread reads to play a pitched channel. `target` is the only field written
  // while its effect is registered.
  struct Pitched {
    const Chunk* loop = nullptr;
    double pos = 0;
    float current = 1;
    std::atomic<float> target{1};
  };
  static void pitchEffect(int channel, void* stream, int len, void* self);
  bool startPitched(int channel, const std::string& sound, const AudioSource& src);
  Mix_Chunk* chunk(const std::string& sound);
  bool made(const std::string& sound) const;
  void makeOne();
  void takeUpPlaying(Engine& engine);
  void startPending();
  int start(const std::string& sound, bool loop);
  void reap();
  void setVolumes(Engine& engine, const Vec3* listener);

  Log& log_;
  bool open_ = false;
  bool ownAudioInit_ = false;
  int rate_ = 44100;
  std::map<std::string, std::unique_ptr<Chunk>> chunks_;
  std::map<std::string, std::shared_future<std::vector<Sint16>>> making_;  // on the worker
  std::thread maker_;
  std::vector<std::string> toMake_;  // made one a frame, in this order after those asked for
  bool tookUp_ = false;              // the sources already playing at the first update
  struct Pending {
    Ref<AudioSource> src;
    std::string sound;
  };
  std::vector<Pending> pending_;  // clips waiting for their sound
  std::vector<Voice> voices_;
  std::array<Pitched, kChannels> pitched_{};
  std::map<std::string, bool> warned_;
};

}  // namespace sc::client
