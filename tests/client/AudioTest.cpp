// Sound through SDL2_mixer on SDL's silent driver: what plays for which source, at what volume.
#include <gtest/gtest.h>

#include <cstdlib>

#include "client/AudioOut.h"
#include "client/Synth.h"
#include "tests/support/Harness.h"
#include "vehicle/DrivingController.h"

namespace sc::client {
namespace {

class Audio : public ::testing::Test {
 protected:
  test::Harness h;
  std::unique_ptr<AudioOut> out;
  AudioSource* music = nullptr;
  AudioSource* arm = nullptr;

  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    out = std::make_unique<AudioOut>(h.engine.log());
    if (!out->open()) GTEST_SKIP() << "no audio, not even SDL's dummy driver";
    out->waitForSounds();
    auto& a = h.engine.assets();
    if (!a.get<AudioClip>("GameplayMusic")) {
      a.add<AudioClip>("GameplayMusic", 15.0f, true);
      a.add<AudioClip>("impact", 0.4f);
    }
    h.load("S", [this](Scene& s) {
      music = &s.createObject("Music").addComponent<AudioSource>();
      music->clip = h.engine.assets().get<AudioClip>("GameplayMusic");
      music->loop = true;
      arm = &s.createObject("Arm").addComponent<AudioSource>();
    });
  }
  void TearDown() override { out.reset(); }
};

TEST_F(Audio, ASourcesVolumeAndTheListenersAreHeardAtOnce) {
  music->play();
  out->update(h.engine);
  ASSERT_EQ(out->voicesOf(music), 1);
  EXPECT_EQ(out->lastVolumeOf(music), MIX_MAX_VOLUME);
  music->volume = 0.5f;
  out->update(h.engine);
  EXPECT_EQ(out->lastVolumeOf(music), MIX_MAX_VOLUME / 2);
  h.engine.setListenerVolume(0.5f);
  out->update(h.engine);
  EXPECT_EQ(out->lastVolumeOf(music), MIX_MAX_VOLUME / 4);
  music->setEnabled(false);  // a disabled source stops (and a stop reaches the mixer)
  out->update(h.engine);
  EXPECT_EQ(out->voicesOf(music), 0);
}

// Sounds are made on a worker from the start: music asked for on the first frame plays once its
// sound is made (never twice), and a stop that comes first means it never plays.
TEST_F(Audio, ClipsAskedForBeforeTheirSoundIsMadeStartOnceItIs) {
  out.reset();
  out = std::make_unique<AudioOut>(h.engine.log());
  music->play();
  arm->clip = h.engine.assets().get<AudioClip>("impact");
  arm->play();
  out->update(h.engine);  // made or not yet, both are fine here
  arm->stop();
  out->update(h.engine);
  out->waitForSounds();
  out->update(h.engine);
  out->update(h.engine);
  EXPECT_EQ(out->voicesOf(music), 1);
  EXPECT_EQ(out->voicesOf(arm), 0);
}

// Where there is no worker (the browser) a sound is made at each update: the one a clip waits
// for first, a click asked for before its turn at once. Music that began before the sound could
// start (the page waits for a touch) is heard from the first update.
TEST_F(Audio, SoundsMadeOneAFrameComeAskedForFirst) {
  out.reset();
  music->play();
  h.engine.audioEvents().clear();  // the scene played it before there was any sound
  out = std::make_unique<AudioOut>(h.engine.log(), AudioOut::Making::OnePerFrame);
  const int all = static_cast<int>(soundNames().size());
  EXPECT_EQ(out->soundsToMake(), all);
  out->update(h.engine);
  EXPECT_EQ(out->voicesOf(music), 1);
  EXPECT_EQ(out->soundsToMake(), all - 1);
  out->playUi("click", 1);
  EXPECT_EQ(out->soundsToMake(), all - 2);
  for (int i = 0; i < all; ++i) out->update(h.engine);
  EXPECT_EQ(out->soundsToMake(), 0);
  EXPECT_EQ(out->voicesOf(music), 1);  // taken up once, not again at each update
}

TEST_F(Audio, OneShotsLayerUpToALimitAndStopEndsThemAll) {
  auto impact = h.engine.assets().get<AudioClip>("impact");
  for (int i = 0; i < 6; ++i) {
    arm->playOneShot(impact, 0.5f);
    out->update(h.engine);
  }
  EXPECT_EQ(arm->oneShotCount(), 6);
  EXPECT_EQ(out->voicesOf(arm), 3);
  EXPECT_EQ(out->lastVolumeOf(arm), MIX_MAX_VOLUME / 2);
  arm->playOneShot(impact);
  arm->stop();  // the same frame: started, then stopped
  out->update(h.engine);
  EXPECT_EQ(out->voicesOf(arm), 0);
}

TEST_F(Audio, PlayingAgainRestartsTheClipAndAnotherSceneSilencesTheOld) {
  music->play();
  music->play();
  out->update(h.engine);
  EXPECT_EQ(out->voicesOf(music), 1);
  h.engine.registerScene("Next", [](Scene& s) { s.createObject("Quiet"); });
  h.engine.loadSceneNow("Next");
  out->update(h.engine);
  EXPECT_EQ(out->voiceCount(), 0);
  // A play event whose source is not in the scene (freed with the old one) is dropped.
  AudioSource stray;
  h.engine.audioEvents().push_back({AudioEvent::Kind::Play, &stray, "GameplayMusic", 1});
  out->update(h.engine);
  EXPECT_EQ(out->voiceCount(), 0);
  EXPECT_TRUE(h.engine.audioEvents().empty());
}

TEST_F(Audio, ASpatialSourceFadesWithDistanceFromTheListener) {
  arm->spatial = true;
  arm->clip = h.engine.assets().get<AudioClip>("impact");
  arm->loop = true;
  arm->play();
  Vec3 ear(0, 0, 0);
  out->update(h.engine, &ear);
  EXPECT_EQ(out->lastVolumeOf(arm), MIX_MAX_VOLUME);
  arm->transform().setPosition({0, 0, 64});
  out->update(h.engine, &ear);
  EXPECT_NEAR(out->lastVolumeOf(arm), MIX_MAX_VOLUME / 2, 2);
  arm->transform().setPosition({500, 0, 0});
  out->update(h.engine, &ear);
  EXPECT_EQ(out->lastVolumeOf(arm), 0);
  out->update(h.engine);  // no listener: heard as it is
  EXPECT_EQ(out->lastVolumeOf(arm), MIX_MAX_VOLUME);
}

// A vehicle's engine loop follows its pedal and speed; any other loop plays at its own rate.
TEST_F(Audio, AVehiclesEngineIsPitchedByItsController) {
  if (!h.engine.assets().get<AudioClip>("Engine")) h.engine.assets().add<AudioClip>("Engine", 1.0f);
  Ref<AudioClip> engineClip = h.engine.assets().get<AudioClip>("Engine");
  DrivingController* ctl = nullptr;
  AudioSource* truck = nullptr;
  h.engine.registerScene("Road", [&](Scene& s) {
    GameObject& o = s.createObject("Truck");
    ctl = &o.addComponent<DrivingController>();
    ctl->externalInput = true;
    truck = &o.addComponent<AudioSource>();
    truck->clip = engineClip;
    truck->loop = true;
    arm = &s.createObject("Arm").addComponent<AudioSource>();
    arm->clip = engineClip;
    arm->loop = true;
  });
  h.engine.loadSceneNow("Road");
  truck->play();
  arm->play();
  out->update(h.engine);
  const float idle = out->pitchOf(truck);
  EXPECT_GT(idle, 0);
  ctl->throttleInput = 1;
  out->update(h.engine);
  EXPECT_GT(out->pitchOf(truck), idle);
  EXPECT_EQ(out->pitchOf(arm), 0);  // no vehicle of its own
  EXPECT_EQ(out->voicesOf(arm), 1);
}

TEST_F(Audio, InterfaceClicksFollowTheListenerVolume) {
  h.engine.setListenerVolume(0);
  out->playUi("click", 1);
  out->update(h.engine);
  EXPECT_EQ(out->voiceCount(), 1);
  EXPECT_EQ(out->lastVolumeOf(nullptr), 0);
}

}  // namespace
}  // namespace sc::client
