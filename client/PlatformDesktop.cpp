#include <SDL.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "client/Gl.h"

#include "client/Client.h"
#include "client/Platform.h"

namespace sc::client::platform {

void requestGlContext() {
  // SC_GLES=1 draws with OpenGL ES 3.0, the browser's path, so its shaders can be tried here.
  if (std::getenv("SC_GLES")) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    return;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
}

const char* glContextName() { return std::getenv("SC_GLES") ? "OpenGL ES 3.0" : "OpenGL 3.3 core"; }

bool glIsEs() { return !epoxy_is_desktop_gl(); }

void glContextMade() {}  // every extension is there to use

void runSteps(std::vector<std::function<Step()>> steps, std::function<void()> then) {
  for (auto& step : steps) {
    Step next;
    while ((next = step()) == Step::Again) {}
    if (next == Step::Stop) return;
  }
  if (then) then();
}

void runFrames(std::function<bool()> frame, std::function<void()> done) {
  while (frame()) {}
  if (done) done();
}

bool pagePacesFrames() { return false; }

void rest(double seconds) { SDL_WaitEventTimeout(nullptr, static_cast<int>(seconds * 1000)); }

bool soundWaitsForInput() { return false; }

void chooseAudioDriver() {
  // With no sound card at all, skip ALSA (it writes its complaints to the terminal) and try
  // only the sound servers, which may still play somewhere.
  if (!std::getenv("SDL_AUDIODRIVER")) {
    std::ifstream cards("/proc/asound/cards");
    std::string first;
    if (!cards || !std::getline(cards, first) || first.find("no soundcards") != std::string::npos)
      SDL_SetHint(SDL_HINT_AUDIODRIVER, "pipewire,pulseaudio");
  }
}

SystemApp::Launcher linkLauncher() { return SystemApp::spawnDetached; }

bool canQuit() { return true; }

void cannotStart(const std::string&) {}  // said on the terminal already

// Files are durable once fsynced; nothing more to do here.
void attach(Engine*, PrefsFile*, Client*) {}

void runKept(Client& client, int level, const std::string& file) {
  client.showNotice("Best run of level " + std::to_string(level) + " kept: " + file, 6);
}

}  // namespace sc::client::platform
