// Compiled with the gameplay layer's include folder: what gameplay/ may include is there.
#include "gameplay/Timer.h"
#include "platform/Engine.h"
#include "vehicle/DrivingController.h"
