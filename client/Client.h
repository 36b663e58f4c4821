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
class GameManagerScript;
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
  bool audio = true;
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

  // One frame. A negative delta measures the time since the last step. With grab, the finished
  // frame is read back into it. False once the game or the window asked to quit.
  bool step(float delta = -1, PixelImage* grab = nullptr);

  void setAdverts(HouseAdverts* ads) { adverts_ = ads; }
  HouseAdverts* adverts() const { return adverts_; }
  // Called in each step once the input has begun the frame and the window's events are in, just
  // before the engine's frame: a scripted run feeds its keys here.
  std::function<void()> beforeFrame;
  int width() const { return fbWidth_; }
  int height() const { return fbHeight_; }
  SDL_Window* window() const { return window_; }
  void setWindowSize(int w, int h);
  void toggleFullscreen();

  Renderer& renderer() { return *renderer_; }
  AudioOut* audio() { return audio_.get(); }
  // The widget layout as of the last step (or freshly built, if the scene changed since).
  const UiLayout& layout();
  int uiDrawCalls() const { return ui_->drawCalls(); }
  // Average seconds a frame took over the last few, measured around the whole step.
  double averageFrameSeconds() const;

  // Where the last step's time went, in seconds. Drawing calls only queue work for the GPU (or
  // the software rasteriser), so most of the drawing shows up in swap.
  struct Timings {
    double events = 0, frame = 0, render = 0, ui = 0, swap = 0;
  };
  const Timings& timings() const { return timings_; }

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
  void pauseForFocusLoss();
  GameManagerScript* gameManager();
  void releaseEverything();
  void refreshSize();
  void applyQuality();

  Engine& engine_;
  WindowConfig config_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<UiDraw> ui_;
  std::unique_ptr<AudioOut> audio_;
  bool audioPending_ = false;  // made after the first frame (platform::audioAfterFirstFrame)
  long stepsDone_ = 0;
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
  Timings timings_;
  Uint64 lastTicks_ = 0;
  double frameSeconds_[32] = {};
  int frameIndex_ = 0, frameSamples_ = 0;
};

// The whole window run of the game: services, first scene, the loop; --screenshot and --frames.
int runWindow(const Options& options, const std::string& dataDir);

}  // namespace sc::client
