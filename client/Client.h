#pragma once
#include <functional>
// The window backend: an SDL2 window with an OpenGL 3.3 core context, the renderer, the widget
// drawing and input, audio, adverts and screenshots around one engine. One step() is one frame:
// events in, the engine's frame, sound, drawing, swap.
#include <SDL.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/Screenshot.h"
#include "client/UiDraw.h"
#include "client/UiLayout.h"
#include "platform/Engine.h"
#include "vehicle/DriveControls.h"

namespace sc {
struct Options;
class DemoDirector;
class GameManagerScript;
class GhostRunner;
class LevelRecorder;
class SessionRecorder;
}  // namespace sc

namespace sc::client {

class AudioOut;
class HouseAdverts;
class Renderer;

struct WindowConfig {
  int width = 1280, height = 720;
  bool fullscreen = false;
  bool vsync = true;
  int maxFps = 0;       // 0: no cap; else frames are spaced at least 1/maxFps apart (for when vsync
                        // is not honoured, as under a virtual display)
  bool hidden = false;  // tests
  // Draws every frame even when it would look as the last one (benchmarks of the drawing).
  bool drawEveryFrame = false;
  // A frame that is not drawn (nothing changed) still takes this long, where nothing else paces
  // the loop (a swap that waits for the screen); 0 where the loop is paced for it (a page).
  double stillInterval = 1.0 / 60;
  bool audio = true;
  // The window's focus and visibility suspend the game. Off for runs that must go frame for frame
  // whatever the window system does (a scenario, a screenshot).
  bool followFocus = true;
  std::string title = "Site Crew";
};

// Thrown when there is no window to be had (no display, no OpenGL 3.3).
struct WindowError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Client {
 public:
  Client(Engine& engine, const WindowConfig& config);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // One drawn frame. A negative delta measures the time since the last step and runs as many
  // game frames of kGameFrame as it has passed (none on a fast display now and then, several on
  // a slow one); a delta of 0 or more runs one game frame of that length. With grab, the
  // finished frame is read back into it. False once the game or the window asked to quit.
  bool step(float delta = -1, PixelImage* grab = nullptr);
  // Makes, a part a call, what the first frame would otherwise make in one go (the UI's font
  // texture and programs, the scene's and the sky's programs), so that in the browser each part
  // is a task of its own. True while there is more to make.
  bool warmUp();

  void setAdverts(HouseAdverts* ads);

  // The one entry for "the app was covered / is back": focus lost or gained, a minimised window,
  // a hidden browser page. While suspended the game stands still (no game time, physics or input
  // to the level) and no advert is asked for; back in a running level, the pause panel shows.
  void setSuspended(bool suspended);
  bool suspended() const { return suspended_; }
  // The game stands still: the app is suspended or a full-screen advert card is open. It is the
  // window's own hold, not the game's pause: the time scale is left alone, so closing the card
  // resumes exactly where the game stood.
  bool frozen() const;
  // Demos: while one plays, its engine is run and drawn under its banner, and the player's input
  // goes to its stop and speed buttons only (Escape or Back stops it); any input ends the attract
  // mode. The player's engine waits.
  void setDemos(DemoDirector* demos) { demos_ = demos; }
  DemoDirector* demos() const { return demos_; }
  HouseAdverts* adverts() const { return adverts_; }
  // A line on a strip at the top of the window for a few seconds (UiDraw::showNotice).
  void showNotice(std::string text, float seconds);
  std::string notice() const;
  // Called in each step once the input has begun the frame and the window's events are in, just
  // before the engine's frame: a scripted run feeds its keys here.
  std::function<void()> beforeFrame;
  // Writes down what the player does, frame by frame (--record).
  SessionRecorder* recorder = nullptr;
  // Every level attempt written down, for the ghost of a best run.
  LevelRecorder* levels = nullptr;
  // The ghost of the level's best run, played after each game frame and drawn see-through.
  GhostRunner* ghost = nullptr;
  // The length of a game frame when step() measures the time itself.
  static constexpr float kGameFrame = 1.0f / 60.0f;
  int width() const { return fbWidth_; }
  int height() const { return fbHeight_; }
  // Drawing-buffer pixels to a point of the window (a CSS pixel in a browser).
  float pixelsPerPoint() const;
  SDL_Window* window() const { return window_; }
  void setWindowSize(int w, int h);
  void toggleFullscreen();

  Renderer& renderer() { return *renderer_; }
  // GL_RENDERER of the window's context ("llvmpipe (LLVM 15.0.6, 256 bits)", a GPU's name...).
  const std::string& glRenderer() const { return glRenderer_; }
  AudioOut* audio() { return audio_.get(); }
  // The widget layout as of the last step (or freshly built, if the scene changed since).
  const UiLayout& layout();
  // The part of the window the game's widgets are laid out in: all of it but a banner's strip.
  Rect uiArea() const;
  int uiDrawCalls() const { return ui_->drawCalls(); }
  int uiVertices() const { return ui_->vertices(); }
  // Squares of the UI drawn again in the last frame (UiLayer).
  int uiTilesDrawn() const { return ui_->tilesDrawn(); }
  // Average seconds a frame took over the last few, measured around the whole step.
  double averageFrameSeconds() const;

  // Where the last step's time went, in seconds. Drawing calls only queue work for the GPU (or
  // the software rasteriser), so most of the drawing shows up in swap.
  struct Timings {
    double events = 0, frame = 0, render = 0, ui = 0, swap = 0;
    double prepare = 0;  // of render: what is in view and what moved (Renderer::prepare)
  };
  const Timings& timings() const { return timings_; }
  // The last step drew nothing, the game stands still (paused, a card, a menu at rest), no input
  // came and nothing on screen changed for a while: the loop may wait for input, or a few
  // times a second, instead of stepping (platform::rest). A still screen costs nothing then.
  bool resting() const { return resting_; }
  // Frames drawn so far (a step that showed nothing new draws none).
  long framesDrawn() const { return framesDrawn_; }
  // Puts the last frame drawn in the window, if it is not there yet. A step shows its frame at
  // the start of the next one, once that one's batches are made (see Renderer::prepare).
  void showFrame();

  // Window pixels of an SDL mouse position (they differ on high-density screens).
  Vec2 toPixels(int x, int y) const;

 private:
  struct Capture {
    Ref<Widget> widget;
    Vec2 pos{0, 0};
    bool down = false;
    bool onAdvert = false;
    float grabAngle = 0, wheelAngle = 0;  // a steering wheel's drag
  };
  void handle(const SDL_Event& e);
  void handleInDemo(const SDL_Event& e);
  void demoTap(Vec2 p);
  void followDemo();
  void pointerDown(int id, Vec2 p);
  void pointerMove(int id, Vec2 p);
  void pointerUp(int id, Vec2 p);
  void feedPointer(int id, Vec2 p, bool down);
  void updateHeld();
  void keyDown(const SDL_KeyboardEvent& k);
  void focusNext(bool backwards);
  void activateFocus();
  void slide(Slider& s, Vec2 p);
  float pointerAngle(const SteeringWheel& wheel, Vec2 p);
  void click(Widget& w);
  void pauseOrResume();
  void holdGame(bool hold);
  GameManagerScript* gameManager();
  void releaseEverything();
  void refreshSize();
  void applyQuality();

  Engine* engine_;  // the engine run and drawn: the player's, or a demo's while one plays
  Engine* home_;    // the player's
  DemoDirector* demos_ = nullptr;
  double demoTime_ = 0;  // seconds the demo now playing has shown
  // Game frames due for `seconds` of wall time (the rest carried to the next drawn frame).
  int gameFramesDue(double seconds);
  double gameCarry_ = 0;
  bool inputKept_ = false;
  WindowConfig config_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  std::string glRenderer_;
  std::unique_ptr<UiDraw> ui_;
  std::unique_ptr<AudioOut> audio_;
  bool audioPending_ = false;  // made after the first input (platform::soundWaitsForInput)
  bool inputSeen_ = false;     // a touch, click, key or pad button came
  long stepsDone_ = 0;
  int warmed_ = 0;  // parts of warmUp done
  HouseAdverts* adverts_ = nullptr;
  UiLayout layout_;
  bool layoutDirty_ = true;
  const Scene* layoutScene_ = nullptr;
  int fbWidth_ = 0, fbHeight_ = 0, winWidth_ = 0, winHeight_ = 0;
  std::map<int, Capture> pointers_;
  std::map<SDL_FingerID, int> fingers_;
  int nextFinger_ = 1;
  std::set<KeyCode> padHeld_;
  std::vector<Ref<DriveButton>> driveHeld_;
  Ref<Widget> focus_;
  std::map<SDL_JoystickID, SDL_GameController*> pads_;
  std::function<void(int)> previousQualityObserver_;
  bool quit_ = false;
  bool suspended_ = false;
  bool held_ = false;  // the game was frozen at the last step
  Timings timings_;
  bool swapDue_ = false;    // a frame is drawn and not yet shown
  bool redrawAll_ = false;  // the window system may have lost the window's contents
  bool resting_ = false;
  long framesDrawn_ = 0;
  Uint64 lastDrawnTicks_ = 0;  // when a frame was last drawn
  Uint64 lastTicks_ = 0;
  double frameSeconds_[32] = {};
  int frameIndex_ = 0, frameSamples_ = 0;
};

// The whole window run of the game: services, first scene, the loop; --screenshot and --frames.
int runWindow(const Options& options, const std::string& dataDir);

}  // namespace sc::client
