#include "client/AudioOut.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <unordered_set>

#include "client/Platform.h"
#include "client/Synth.h"
#include "engine/Threads.h"
#include "platform/Engine.h"
#include "vehicle/DrivingController.h"

namespace sc::client {

namespace {
constexpr int kOneShotsPerSound = 3;    // layered copies of one sound on one source
constexpr float kNear = 8, kFar = 120;  // metres: a spatial source's full and silent distances

// A synthesized sound as the mixer's interleaved 16-bit stereo.
std::vector<Sint16> stereo(const std::string& sound, int rate) {
  Pcm p = synthesize(sound, rate);
  std::vector<Sint16> out(p.samples.size() * 2);
  for (std::size_t i = 0; i < p.samples.size(); ++i) {
    auto v = static_cast<Sint16>(std::lround(std::clamp(p.samples[i], -1.0f, 1.0f) * 32000.0f));
    out[i * 2] = out[i * 2 + 1] = v;
  }
  return out;
}
}  // namespace

AudioOut::AudioOut(Log& log, Making making) : log_(log) {
  platform::chooseAudioDriver();
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      log_.warn(std::string("no audio device (") + SDL_GetError() + "); the game is silent");
      return;
    }
    ownAudioInit_ = true;
  }
  if (Mix_OpenAudioDevice(44100, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
    log_.warn(std::string("cannot open the audio device (") + Mix_GetError() + "); the game is silent");
    if (ownAudioInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ownAudioInit_ = false;
    return;
  }
  open_ = true;
  if (Mix_AllocateChannels(kChannels) < kChannels) log_.warn("fewer sound channels than asked for");
  if (making == Making::OnePerFrame) {
    toMake_ = soundNames();
    return;
  }
  // Every sound is made from now on, away from the frames, so a first play has no stall.
  auto jobs = std::make_shared<std::vector<std::pair<std::string, std::promise<std::vector<Sint16>>>>>();
  for (const auto& n : soundNames()) {
    jobs->emplace_back(n, std::promise<std::vector<Sint16>>());
    making_[n] = jobs->back().second.get_future().share();
  }
  const int rate = rate_;
  maker_ = startWorker([jobs, rate] {
    for (auto& [name, done] : *jobs) done.set_value(stereo(name, rate));
  });
}

void AudioOut::waitForSounds() {
  for (auto& [name, f] : making_) f.wait();
  while (!toMake_.empty()) makeOne();
}

int AudioOut::soundsToMake() const {
  int n = static_cast<int>(toMake_.size());
  for (auto& [name, f] : making_) n += f.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
  return n;
}

bool AudioOut::made(const std::string& sound) const {
  if (std::find(toMake_.begin(), toMake_.end(), sound) != toMake_.end()) return false;
  auto it = making_.find(sound);
  return it == making_.end() || it->second.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// One sound of those still to make: the first a clip waits for, else the next in line.
void AudioOut::makeOne() {
  if (toMake_.empty()) return;
  std::string next = toMake_.front();
  for (const Pending& p : pending_)
    if (!made(p.sound)) {
      next = p.sound;
      break;
    }
  chunk(next);
}

AudioOut::~AudioOut() {
  if (maker_.joinable()) maker_.join();
  if (open_) {
    Mix_HaltChannel(-1);
    for (auto& [k, c] : chunks_)
      if (c->chunk) Mix_FreeChunk(c->chunk);
    Mix_CloseAudio();
  }
  if (ownAudioInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* AudioOut::chunk(const std::string& sound) {
  auto it = chunks_.find(sound);
  if (it != chunks_.end()) return it->second->chunk;
  auto c = std::make_unique<Chunk>();
  std::erase(toMake_, sound);  // asked for before its turn (a click): made now
  if (auto m = making_.find(sound); m != making_.end()) {
    c->pcm = m->second.get();  // waits when the worker has not got to it yet
    making_.erase(m);
  } else {
    c->pcm = stereo(sound, rate_);
  }
  if (!c->pcm.empty())
    c->chunk =
        Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(c->pcm.data()), static_cast<Uint32>(c->pcm.size() * sizeof(Sint16)));
  Mix_Chunk* out = c->chunk;
  chunks_[sound] = std::move(c);
  return out;
}

int AudioOut::start(const std::string& sound, bool loop) {
  Mix_Chunk* c = chunk(sound);
  if (!c) return -1;
  int ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
  if (ch < 0) return -1;  // every channel busy: this one is dropped
  // The channel may have just finished an earlier voice we have not reaped.
  std::erase_if(voices_, [ch](const Voice& v) { return v.channel == ch; });
  Mix_Volume(ch, 0);  // set properly below, before the mixer hears it
  return ch;
}

void AudioOut::reap() {
  std::erase_if(voices_, [](const Voice& v) { return !Mix_Playing(v.channel); });
}

void AudioOut::playUi(const std::string& sound, float volume) {
  if (!open_) return;
  reap();
  int ch = start(sound, false);
  if (ch < 0) return;
  Voice v;
  v.channel = ch;
  v.sound = sound;
  v.scale = volume;
  v.ui = true;
  voices_.push_back(v);
}

void AudioOut::stopAll() {
  if (open_) Mix_HaltChannel(-1);
  voices_.clear();
  pending_.clear();
}

void AudioOut::setPaused(bool paused) {
  if (!open_) return;
  if (paused) Mix_Pause(-1);
  else Mix_Resume(-1);
}

void AudioOut::update(Engine& engine, const Vec3* listener) {
  auto& events = engine.audioEvents();
  if (!open_) {
    events.clear();
    return;
  }
  reap();
  if (!tookUp_ && engine.hasActiveScene()) {
    takeUpPlaying(engine);
    tookUp_ = true;
  }
  if (!events.empty() && engine.hasActiveScene()) {
    // An event's source pointer is only trusted if it is still one of this scene's sources.
    std::unordered_set<const AudioSource*> live;
    for (auto& o : engine.scene().objects())
      if (o->alive())
        for (auto& c : o->components())
          if (auto* a = dynamic_cast<AudioSource*>(c.get()); a && a->alive()) live.insert(a);
    for (const AudioEvent& e : events) {
      if (!live.count(e.source)) continue;
      Ref<AudioSource> src(const_cast<AudioSource*>(e.source));
      auto mine = [&](const Voice& v) { return v.src.tryGet() == e.source; };
      switch (e.kind) {
        case AudioEvent::Kind::Stop:
          for (auto& v : voices_)
            if (mine(v)) Mix_HaltChannel(v.channel);
          std::erase_if(voices_, mine);
          std::erase_if(pending_, [&](const Pending& p) { return p.src.tryGet() == e.source; });
          break;
        case AudioEvent::Kind::Play: {
          for (auto& v : voices_)
            if (mine(v) && v.main) Mix_HaltChannel(v.channel);
          std::erase_if(voices_, [&](const Voice& v) { return mine(v) && v.main; });
          std::erase_if(pending_, [&](const Pending& p) { return p.src.tryGet() == e.source; });
          if (e.clip.empty()) break;
          bool music = src->clip && src->clip->music;
          bool known = true;
          std::string sound = soundForClip(e.clip, music, &known);
          if (!known && !warned_[e.clip]) {
            warned_[e.clip] = true;
            log_.warn("no sound is made for clip '" + e.clip + "'; it plays '" + sound + "'");
          }
          if (!made(sound)) {
            pending_.push_back({src, sound});
            break;
          }
          int ch = start(sound, src->loop);
          if (ch >= 0)
            voices_.push_back({src, ch, sound, 1, true, false, 0, src->loop && startPitched(ch, sound, *src)});
          break;
        }
        case AudioEvent::Kind::OneShot: {
          if (e.clip.empty()) break;
          Ref<AudioClip> clip = engine.assets().get<AudioClip>(e.clip);
          std::string sound = soundForClip(e.clip, clip && clip->music);
          int layered = static_cast<int>(std::count_if(
              voices_.begin(), voices_.end(), [&](const Voice& v) { return mine(v) && !v.main && v.sound == sound; }));
          if (layered >= kOneShotsPerSound) break;
          int ch = start(sound, false);
          if (ch >= 0) voices_.push_back({src, ch, sound, e.volumeScale, false, false, 0});
          break;
        }
      }
    }
  }
  events.clear();
  makeOne();
  startPending();
  setVolumes(engine, listener);
}

// The sound starts after the scene did (the page waits for a touch): what loops there already,
// music above all, is heard from now on. A clip that plays once is over, or nearly.
void AudioOut::takeUpPlaying(Engine& engine) {
  for (auto& o : engine.scene().objects())
    if (o->alive())
      for (auto& c : o->components())
        if (auto* a = dynamic_cast<AudioSource*>(c.get());
            a && a->alive() && a->enabled() && a->isPlaying() && a->loop && a->clip)
          pending_.push_back({Ref<AudioSource>(a), soundForClip(a->clip->name(), a->clip->music)});
}

// Clips whose sound the worker has made since they were asked for start now.
void AudioOut::startPending() {
  for (auto it = pending_.begin(); it != pending_.end();) {
    AudioSource* src = it->src.tryGet();
    if (src && !made(it->sound)) {
      ++it;
      continue;
    }
    if (src) {
      int ch = start(it->sound, src->loop);
      if (ch >= 0)
        voices_.push_back({it->src, ch, it->sound, 1, true, false, 0, src->loop && startPitched(ch, it->sound, *src)});
    }
    it = pending_.erase(it);
  }
}

void AudioOut::setVolumes(Engine& engine, const Vec3* listener) {
  const float master = std::clamp(engine.listenerVolume(), 0.0f, 1.0f);
  for (auto it = voices_.begin(); it != voices_.end();) {
    float v = master * it->scale;
    if (it->sound.rfind("music", 0) != 0) v *= std::clamp(effectsVolume, 0.0f, 1.0f);
    if (!it->ui) {
      AudioSource* s = it->src.tryGet();
      if (!s) {  // its scene is gone
        Mix_HaltChannel(it->channel);
        it = voices_.erase(it);
        continue;
      }
      v *= std::clamp(s->volume, 0.0f, 1.0f);
      if (!s->enabled()) v = 0;
      if (s->spatial && listener) {
        // Full within a few metres, gone beyond a city block or two.
        const float d = glm::length(s->transform().position() - *listener);
        v *= std::clamp(1.0f - (d - kNear) / (kFar - kNear), 0.0f, 1.0f);
      }
    }
    if (it->pitched) {
      AudioSource* s = it->src.tryGet();
      if (auto ctl = s->gameObject().getComponent<DrivingController>())
        pitched_[static_cast<std::size_t>(it->channel)].target =
            enginePitch(ctl->speed(), ctl->gearTop(ctl->gear()), ctl->throttleInput);
    }
    it->volume = static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
    Mix_Volume(it->channel, it->volume);
    ++it;
  }
}

// A vehicle's engine is heard at the rate its speed and pedal ask for. The mixer has no pitch of
// its own, so an effect on the channel writes the loop over what the mixer read, resampled.
bool AudioOut::startPitched(int channel, const std::string& sound, const AudioSource& src) {
  if (sound != "engine" || channel < 0 || channel >= kChannels) return false;
  if (!src.gameObject().getComponent<DrivingController>()) return false;
  auto it = chunks_.find(sound);
  if (it == chunks_.end() || it->second->pcm.empty()) return false;
  Mix_UnregisterAllEffects(channel);  // the mixer thread lets go of this channel's state
  Pitched& p = pitched_[static_cast<std::size_t>(channel)];
  p.loop = it->second.get();
  p.pos = 0;
  p.current = p.target = enginePitch(0, 1, 0);  // idling
  return Mix_RegisterEffect(channel, &AudioOut::pitchEffect, nullptr, &p) != 0;
}

void AudioOut::pitchEffect(int, void* stream, int len, void* self) {
  auto& p = *static_cast<Pitched*>(self);
  // Glide to the asked rate over a few buffers, so a gear change is a swoop, not a click.
  p.current += 0.3f * (p.target.load(std::memory_order_relaxed) - p.current);
  resampleLoop(p.loop->pcm.data(), p.loop->pcm.size() / 2, p.pos, p.current, static_cast<Sint16*>(stream),
               len / static_cast<int>(2 * sizeof(Sint16)));
}

float AudioOut::pitchOf(const AudioSource* src) const {
  for (auto& v : voices_)
    if (v.src.tryGet() == src && v.pitched) return pitched_[static_cast<std::size_t>(v.channel)].target;
  return 0;
}

int AudioOut::voicesOf(const AudioSource* src) const {
  return static_cast<int>(
      std::count_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.src.tryGet() == src; }));
}

int AudioOut::lastVolumeOf(const AudioSource* src) const {
  for (auto& v : voices_)
    if (v.src.tryGet() == src) return v.volume;
  return -1;
}

}  // namespace sc::client
