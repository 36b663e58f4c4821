// Compiled with the gameplay layer's include folder: the engine's headers are not there.
#include "engine/Paths.h"
