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
// Creates the folder (and its parents) if needed; false with a one-line reason when there is no
// folder to use. A folder that exists but cannot be written (read-only, a full disk) is still
// usable: the game plays with what is stored (see dataDirWritable).
bool prepareDataDir(const std::string& dir, std::string& why);
// Whether a file can be written in the folder, proven with a small probe file; the reason when not.
bool dataDirWritable(const std::string& dir, std::string& why);

}  // namespace sc
