#pragma once
// The referee of one gameplay scene: results, pause, navigation, music, progress, and the
// operator-mode switch and arm controls of the machine.
#include <string>

#include "platform/Animation.h"
#include "platform/Audio.h"
#include "platform/Behaviour.h"
#include "platform/Services.h"
#include "platform/Ui.h"
#include "vehicle/FollowCamera.h"

namespace sc {

class GameManagerScript : public Behaviour {
  SC_BEHAVIOUR(GameManagerScript)

 public:
  static void describe(Describe<GameManagerScript>& d);
  GameManagerScript();

  // Panels of the driving HUD and of the operator HUD.
  Ref<GameObject> GameOver, LevelComplete, PausePanel;
  Ref<GameObject> GameOver_Operator, LevelComplete_Operator, PausePanel_Operator;
  Ref<AudioSource> Music_Source;
  Ref<Sprite> s1, s2;  // music button image: on, off
  Ref<Button> Music_btn;
  Ref<Text> ResultText;

  // Operator mode.
  Ref<GameObject> driveCanvas, driveEventSys, operatorCanvas, operatorEventSys, operatorPad;
  Ref<FollowCamera> driveCamera;
  Ref<GameObject> otherCamera;
  Ref<GameObject> mainVehicle;
  List<Ref<GameObject>> jeck;

  // Arm and cockpit controls.
  KeyCode rotateLeft = KeyCode::None, rotateRight = KeyCode::None;
  KeyCode rotateUp = KeyCode::None, rotateDown = KeyCode::None;
  KeyCode forwardpipe = KeyCode::None, backwardpipe = KeyCode::None;
  KeyCode pipeHeadDown = KeyCode::None, pipeHeadUp = KeyCode::None;
  Ref<GameObject> cockPit, mainPipe, innerPipe, pipeHead;
  Ref<AudioClip> impact;
  // A slide's step per authored frame, and the frames of 60 a second that `unscaledDelta` is
  // worth (exactly 1 for a frame of 1/60 s).
  static constexpr float kSlideStep = 0.01f;
  static constexpr float kSlideFrame = 1.0f / 60.0f;
  static float slideFrames(float unscaledDelta) {
    return unscaledDelta == kSlideFrame ? 1.0f : unscaledDelta / kSlideFrame;
  }
  // The limits of the arm's moves, each tested on the pose before a move: the main pipe's tilt
  // (degrees), the inner pipe's local X (out is down to -1.5) and the pipe head's local Z (down
  // is down to -0.02).
  static constexpr float kTiltMax = 35, kTiltMin = 1;
  static constexpr float kSlideOutLimit = -1.5f, kSlideInLimit = -0.09f;
  static constexpr float kHeadDownLimit = -0.02f, kHeadUpLimit = 0.0999f;
  // The main pipe's tilt, read from -180 to 180.
  float tilt() const;

  // State of this scene's game manager.
  int MusicCounter = 0;
  int n = 0;      // highest unlocked level when the scene started
  int i = 0;      // the played level
  int bonus = 0;  // the bonus job played (it opens nothing), 0 on a level
  bool once = false;
  bool cameraCount = true;
  Ref<AudioSource> jeckAudioSource;
  Ref<Animator> anim1, anim2, anim3, anim4;
  BannerView bannerView;
  bool onceComplete = false, onceOver = false;

  // Class-wide, kept across scene loads.
  static Ref<GameManagerScript> Instance;
  // The game manager of the scene now loaded: Instance when it lives in that scene and is not
  // being destroyed; null otherwise (a manager left over from the scene before does not count).
  static GameManagerScript* of(Engine& engine);
  static bool checkBool;
  static bool nextPressed;
  // The next menu opens on its level panel (Next from the results); the menu reads it.
  static bool menuOpensLevelPanel;
  static int ad_pause, ad_complete, ad_gameOver;
  static void resetStatics();

  void start() override;
  void update() override;

  void LevelCompleteFunc();
  void GameOverFunc();
  // The same, naming why the level was lost ("Time is up!"), for the game-over card. The first
  // reason given in a scene stands.
  void GameOverFunc(const std::string& reason);

  // What the result cards tell the player.
  std::string gameOverReason;    // empty: no reason was given
  bool openedNextLevel = false;  // this scene's completion opened a level that was locked
  void Pause();
  // The pause panel after the app was covered (focus lost, page hidden): the player comes back to
  // a paused level, and no advert is asked for.
  void PauseQuietly();
  void Resume();
  // What the pause key (Esc, a gamepad's Start) does: pause a running level, or resume a pause;
  // a result panel waits for its own buttons.
  void PauseKey();
  void Restart();
  void MainMenu();
  void Next();
  void RateUs();
  void Music();
  void StandJeckButton();
  void SitJeckButton();
  void IsKinematicFunc();
  void Camera();
  void GearUp();
  void GearDown();
  void AD_Paused();
  void AD_Complete();
  void AD_GameOver();
  void RequestRewardBasedVideo() {}
  void ShowRewardedVideoAds() {}

 private:
  void armControls();
  void musicStep();
  void setTimeScale(float s);
  void takeArmOfCurrentVehicle();
  void setMusicImage(const Ref<Sprite>& sprite);
  Ref<Image> musicImage_;  // the image of Music_btn, found again when it is gone or moved
  // Counted interstitial: every third request of a moment goes to placement 5.
  static void countedInterstitial(Adverts* adverts, int& counter, int placement);
  void showBanner(int placement);
  void hideBanner();
};

}  // namespace sc
