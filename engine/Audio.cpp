/*
 * Queues a Play, OneShot or Stop event on the engine for each request, and starts or stops the
 * source as its object or its enabled flag changes.
 */
#include "platform/Audio.h"

#include "platform/Engine.h"

namespace sc {

void AudioSource::play() {
  ++plays_;
  playing_ = true;
  gameObject().engine().audioEvents().push_back({AudioEvent::Kind::Play, this, clip ? clip->name() : std::string(), 1});
}

// Leaves playing_ alone, so a one-shot by itself gives onDeactivated nothing to stop.
void AudioSource::playOneShot(Ref<AudioClip> c, float volumeScale) {
  ++oneShots_;
  gameObject().engine().audioEvents().push_back(
      {AudioEvent::Kind::OneShot, this, c ? c->name() : std::string(), volumeScale});
}

void AudioSource::stop() {
  ++stops_;
  playing_ = false;
  gameObject().engine().audioEvents().push_back({AudioEvent::Kind::Stop, this, {}, 1});
}

void AudioSource::onActivated() {
  if (enabled() && playOnAwake && clip) play();
}

void AudioSource::onDeactivated() {
  if (playing_) stop();
}

void AudioSource::onEnabledChanged() {
  // On an inactive object nothing starts here; onActivated checks enabled() itself later.
  if (!gameObject().activeInHierarchy()) return;
  if (enabled()) {
    if (playOnAwake && clip) play();
  } else if (playing_) {
    stop();
  }
}

}  // namespace sc
