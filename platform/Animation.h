#pragma once
// Animation: clips of keyframe tracks on local transforms, played by an animator (named states,
// bool parameters) or by a legacy animation component (named clips). Both advance on game time.
#include <map>
#include <string>
#include <vector>

#include "platform/Assets.h"
#include "platform/GameObject.h"

namespace sc {

struct Keyframe {
  float time = 0;
  Vec3 value{0, 0, 0};
};

// One animated property of one object below the animated root ("" is the root itself).
struct Track {
  enum class Property { Position, Euler, Scale } property = Property::Position;
  std::string path;  // name path from the animated object, "Boom/Jack"
  std::vector<Keyframe> keys;
};

class AnimationClip : public Asset {
 public:
  explicit AnimationClip(std::string name) : Asset(std::move(name)) {}
  std::vector<Track> tracks;
  bool loop = false;
  float length() const;
};

class Animator : public Component {
 public:
  // State name to clip.
  std::map<std::string, Ref<AnimationClip>> states;
  // Played on the first frame when nothing else was played before it; empty: the object keeps
  // the pose it was built in until a state is played.
  std::string defaultState;

  // Plays a state from its start; a state that does not exist is logged and ignored.
  void play(const std::string& state);
  void setBool(const std::string& name, bool value) { bools_[name] = value; }
  bool getBool(const std::string& name) const;
  const std::string& currentState() const { return current_; }
  float stateTime() const { return t_; }
  int playCount(const std::string& state) const;

  // Called by the engine every frame with the game-time delta.
  void advance(float dt);
  std::string typeName() const override { return "Animator"; }

 private:
  std::map<std::string, bool> bools_;
  std::map<std::string, int> plays_;
  std::string current_;
  float t_ = 0;
  bool begun_ = false;
};

class LegacyAnimation : public Component {
 public:
  List<Ref<AnimationClip>> clips;
  Ref<AnimationClip> clip;  // the current clip

  void play();  // plays the current clip from its start
  bool play(const std::string& name);
  bool isPlaying() const { return playing_; }
  const std::string& lastPlayed() const { return last_; }
  int playCount() const { return count_; }

  void advance(float dt);
  std::string typeName() const override { return "LegacyAnimation"; }

 private:
  void start(AnimationClip& c);
  bool playing_ = false;
  float t_ = 0;
  std::string last_;
  int count_ = 0;
  Ref<AnimationClip> playingClip_;
};

// Applies clip time t to the objects below root.
void applyClip(const AnimationClip& clip, float t, Transform& root);

}  // namespace sc
