#pragma once
// Audio sources. The engine keeps what each source is doing; a backend (SDL_mixer in a window,
// nothing headless) turns it into sound. One-shots, plays and stops are also queued as events.
#include <string>
#include <vector>

#include "platform/Assets.h"
#include "platform/GameObject.h"

namespace sc {

class AudioSource : public Component {
 public:
  Ref<AudioClip> clip;
  float volume = 1;
  bool loop = false;
  bool playOnAwake = false;
  bool spatial = false;

  void play();
  void playOneShot(Ref<AudioClip> c, float volumeScale = 1);
  void stop();  // stops the clip and every one-shot of this source
  bool isPlaying() const { return playing_; }

  // Counters for tests and the trace.
  int playCount() const { return plays_; }
  int oneShotCount() const { return oneShots_; }
  int stopCount() const { return stops_; }

  std::string typeName() const override { return "AudioSource"; }

 protected:
  void onActivated() override;
  void onDeactivated() override;
  void onEnabledChanged() override;

 private:
  bool playing_ = false;
  int plays_ = 0, oneShots_ = 0, stops_ = 0;
};

struct AudioEvent {
  enum class Kind { Play, OneShot, Stop } kind;
  const AudioSource* source;  // valid until the end of the frame it was queued in
  std::string clip;
  float volumeScale = 1;
};

}  // namespace sc
