// The driving camera's two views on the game's own city, at a small phone's screen: the close one
// shows the vehicle big, the wide one (where a level opens) the road ahead; the camera button swaps them.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CityGame.h"
#include "tests/support/ScreenRects.h"

namespace sc {
namespace {

class DriveView : public test::CityGame {
 protected:
  // The share of the screen's width the vehicle takes at 844 x 390.
  float widthShare(const std::string& vehicle) {
    Camera* cam = test::viewCamera(engine().scene());
    if (!cam) return 0;
    const test::ScreenBox b = test::screenBox(*cam, test::shownCorners(object(vehicle)), 844, 390);
    return b.seen ? b.r.w / 844 : 0;
  }
};

TEST_F(DriveView, TheCloseViewShowsTheVehicleBigAndTheCameraButtonSwapsItForTheWideOne) {
  struct Case {
    int level;
    const char *drive, *vehicle;
  } cases[] = {
      {1, "drive_to 3.5 92 speed 50 within 4\n", "Vehicles/Truck"},
      {2, "drive_to 52 117 speed 25 within 4\n", "Vehicles/Crane Truck"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    play(c.level);
    run(std::string("wait 1\n") + c.drive);
    const float opening = widthShare(c.vehicle);
    run("tap HUD/Drive/Camera\nwait 2\n");
    const float close = widthShare(c.vehicle);
    EXPECT_GE(close, 0.12f) << "the close view, driving";
    EXPECT_LT(opening, close / 2) << "a level opens on the wide view";
    run("tap HUD/Drive/Camera\nwait 2\n");
    const float wide = widthShare(c.vehicle);
    EXPECT_GT(wide, 0.0f);
    EXPECT_LT(wide, close / 2) << "the wide view";
    run("tap HUD/Drive/Camera\nwait 2\n");
    EXPECT_GE(widthShare(c.vehicle), 0.12f) << "back to the close view";
  }
}

}  // namespace
}  // namespace sc
