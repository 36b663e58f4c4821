#pragma once
// Test harness: an engine with recording services and in-memory preferences, and a scene built
// from a lambda.
#include <functional>
#include <memory>
#include <string>

#include "engine/MemoryPrefs.h"
#include "engine/RecordingServices.h"
#include "platform/Assets.h"
#include "platform/Engine.h"

namespace sc::test {

struct Harness {
  Engine engine;
  MemoryPrefs prefs;
  RecordingAdverts adverts;
  RecordingAnalytics analytics;
  RecordingApp app;

  Harness() {
    engine.setPrefs(&prefs);
    engine.services().adverts = &adverts;
    engine.services().analytics = &analytics;
    engine.services().app = &app;
    engine.log().setEcho(false, false);
  }
  // Registers and loads a scene made by `build`.
  Scene& load(const std::string& name, std::function<void(Scene&)> build) {
    engine.registerScene(name, std::move(build));
    engine.loadSceneNow(name);
    return engine.scene();
  }
  // The sprites and the clip a game manager looks up by name.
  void addGameManagerAssets() {
    engine.assets().add<Sprite>("music_on");
    engine.assets().add<Sprite>("music_off");
    engine.assets().add<AudioClip>("impact", 0.4f);
  }
  void frames(int n, float dt = 1.0f / 60.0f) { engine.runFrames(n, dt); }
  void seconds(float s, float dt = 1.0f / 60.0f) { engine.runSeconds(s, dt); }
  int errors() const {
    int n = 0;
    for (auto& l : const_cast<Engine&>(engine).log().lines()) n += l.level == LogLevel::Error;
    return n;
  }
};

}  // namespace sc::test
