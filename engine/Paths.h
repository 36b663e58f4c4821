#pragma once
// Where the game keeps its data and finds its assets.
#include <string>

namespace sc {

// $XDG_DATA_HOME/sitecrew when that is set to an absolute path, else ~/.local/share/sitecrew.
std::string defaultDataDir();
// $SC_ASSETS if set, else the nearest "assets" folder from the executable's folder upward,
// else "./assets".
std::string assetsDir();
// The folder of the running executable ("" when it cannot be told).
std::string executableDir();
// Creates the folder (and its parents) if needed and proves it writable with a probe file;
// false with a one-line reason otherwise.
bool prepareDataDir(const std::string& dir, std::string& why);

}  // namespace sc
