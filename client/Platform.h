#pragma once
// What the window backend does differently on each platform, in one place: the OpenGL context
// it asks for, the main loop, opening links, keeping the data folder durable, and the page's own
// events. PlatformDesktop.cpp and PlatformWeb.cpp are the two implementations; game code never
// asks which platform it runs on.
#include <functional>
#include <string>
#include <vector>

#include "engine/SystemApp.h"

namespace sc {
class Engine;
class PrefsFile;
}  // namespace sc

namespace sc::client {
class Client;
}

namespace sc::client::platform {

// Sets SDL's OpenGL attributes for the context this platform draws with (3.3 core, or ES 3.0).
void requestGlContext();
// How that context is named in messages ("OpenGL 3.3 core").
const char* glContextName();
// The context is made and current: what it must have switched on first (a page's WebGL turns
// on the extensions the renderer uses, and no others).
void glContextMade();
// True when the context is OpenGL ES (shaders then want "#version 300 es").
bool glIsEs();

// What a step of start-up asks for: the next step, itself once more (work done a part a call),
// or the end of start-up (it failed, and has said so).
enum class Step { Next, Again, Stop };
// Runs start-up's steps in order, then `then` once they are all done. On the desktop they run at
// once; in the browser each call is a task of its own, so the page stays responsive between
// them, and this returns at once.
void runSteps(std::vector<std::function<Step()>> steps, std::function<void()> then);

// Runs frame() until it returns false, then done(). On the desktop this blocks until then; in
// the browser the page's animation frames drive it and this returns at once, the game living on
// after main has returned.
void runFrames(std::function<bool()> frame, std::function<void()> done);

// True where something outside the game paces the frames (a browser's animation frames), so the
// loop never waits of its own.
bool pagePacesFrames();
// The screen stands still: the next frame comes after `seconds`, or sooner at any input. On the
// desktop this waits; in the browser the page's frames stop until then, and this returns.
void rest(double seconds);

// True where nothing may sound before the player's first touch, click or key (a page): the
// audio device is opened, and the sounds made, only after it.
bool soundWaitsForInput();
// Picks SDL's audio driver before audio starts, where there is a choice to make.
void chooseAudioDriver();

// How links are opened: the desktop's handler, or a new browser tab.
SystemApp::Launcher linkLauncher();
// Whether the game can quit: a window can close, a page in a browser tab has nothing to quit to.
bool canQuit();

// The window or its drawing context could not be made: where the player sees no terminal (a
// page), they are told.
void cannotStart(const std::string& why);

// Called once the game's services exist: on the web the preferences store writes back to the
// browser's storage after each replace, and the page's status hook can see the game. Detached
// again with nulls before they go.
void attach(Engine* engine, PrefsFile* prefs, Client* client);

// A best run has just been kept in `file` (app/GhostStore.h): the player is told where, or, in
// the page, offered a link that shares it.
void runKept(Client& client, int level, const std::string& file);

}  // namespace sc::client::platform
