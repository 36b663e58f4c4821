/*
 * Collects what happens in each frame and renders it as script text. click, slide and pause queue
 * event lines, beforeFrame adds key changes to the same queue, and afterFrame moves the queue into
 * a Frame together with the driving inputs. text() joins the header from begin(), the frames
 * packed into runs, and closing checks on where the session ended. beforeFrame and afterFrame must
 * come in pairs around each engine frame, since key changes are found against the state the
 * previous beforeFrame left.
 */
#include "app/Recorder.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "app/RunFile.h"
#include "app/Scenario.h"
#include "engine/MemoryPrefs.h"
#include "platform/Engine.h"
#include "platform/Ui.h"
#include "vehicle/DrivingController.h"

namespace sc {

namespace {

std::string word(const std::string& s) { return scriptWord(s); }

// Exact: nine significant digits give the float back bit for bit.
std::string number(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

// Length of a run of 1/60 s frames: 90 frames give 1.5, and 1 frame gives 0.0166666667, near
// enough that times 60 rounds back to 1.
std::string seconds(long frames) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(frames) / 60.0);
  return buf;
}

std::string pathOf(const GameObject& o) { return word(o.path()); }

}  // namespace

// Both tables are indexed by key code and start as all up, so a key already held when recording
// starts is written as a press in the first frame.
SessionRecorder::SessionRecorder(Engine& engine)
    : engine_(engine),
      keys_(static_cast<std::size_t>(KeyCode::Count), false),
      pad_(static_cast<std::size_t>(KeyCode::Count), false) {}

// Writes the lines that come before the first frame. The preferences stand after "fresh" and
// before the load, so the scene starts with them in place. Only a store that is a MemoryPrefs can
// be listed; for another kind no preference lines are written.
void SessionRecorder::begin(const Prefs& prefs, const std::string& firstScene, int level, int bonus) {
  head_.clear();
  head_.push_back("recording " + std::to_string(kRecordingVersion));
  head_.push_back("# A run of Site Crew, recorded frame by frame. It plays back, in a window or not:");
  head_.push_back("#   sitecrew --script THIS_FILE        sitecrew --headless --script THIS_FILE");
  if (bonus > 0) head_.push_back("# bonus " + std::to_string(bonus));
  else if (level > 0) head_.push_back("# level " + std::to_string(level));
  head_.push_back(scenesLine());  // it plays the same only on these scenes
  head_.push_back("fresh");
  if (auto* m = dynamic_cast<const MemoryPrefs*>(&prefs)) {
    for (auto& [key, value] : m->values()) {
      std::string v;
      if (auto* i = std::get_if<int>(&value)) {
        v = std::to_string(*i);
      } else if (auto* f = std::get_if<float>(&value)) {
        if (!std::isfinite(*f)) {
          head_.push_back("# pref " + word(key) + " holds a number a script cannot write; left out");
          continue;
        }
        v = number(*f);
        // A whole float prints without a point: 2.0f gives "2", which looks like an int, so it
        // becomes "2.0". "1e+10" has an e and stays as it is.
        if (v.find_first_of(".e") == std::string::npos) v += ".0";  // read back as a float
      } else {
        v = word(std::get<std::string>(value));
        if (v.front() != '"') v = "\"" + v + "\"";  // quoted: always a text
      }
      head_.push_back("set pref " + word(key) + " " + v);
    }
  }
  head_.push_back("load " + word(firstScene));
}

void SessionRecorder::click(const Widget& w) { events_.push_back("click " + pathOf(w.gameObject())); }

void SessionRecorder::slide(const Slider& s, float value) {
  events_.push_back("slide " + pathOf(s.gameObject()) + " " + number(value));
}

void SessionRecorder::pause() { events_.push_back("pause"); }

// Writes changes only: a key held for three frames gives a down line before the first and an up
// line before the fourth. Keyboard and gamepad share one state, so releasing a key on one while
// the other still holds it writes nothing.
void SessionRecorder::beforeFrame() {
  const Input& in = engine_.input();
  for (int i = 1; i < static_cast<int>(KeyCode::Count); ++i) {
    const auto k = static_cast<KeyCode>(i);
    const std::string name(keyName(k));
    auto note = [&](std::vector<bool>& was, bool now, const char* cmd) {
      if (was[static_cast<std::size_t>(i)] == now) {
        // Down and up again inside one frame: the game saw both.
        if (!now && in.getKeyDown(k) && in.getKeyUp(k)) {
          events_.push_back(std::string(cmd) + " down " + name);
          events_.push_back(std::string(cmd) + " up " + name);
        }
        return;
      }
      was[static_cast<std::size_t>(i)] = now;
      events_.push_back(std::string(cmd) + (now ? " down " : " up ") + name);
    };
    note(keys_, in.heldBy(k, InputSource::Keyboard) || in.heldBy(k, InputSource::Gamepad), "key");
    note(pad_, in.heldBy(k, InputSource::Pad), "pad");
  }
  // Remembered before the frame runs, because the frame may replace or destroy the controller. If
  // it is gone afterwards, afterFrame records the frame without driving.
  driver_ = DrivingController::current();
}

void SessionRecorder::afterFrame() {
  Frame f;
  f.events = std::move(events_);
  // A moved-from vector has unspecified content, so it is emptied before the next events are
  // queued.
  events_.clear();
  if (DrivingController* d = driver_.tryGet()) {
    // What the physics step of this frame drove with; without a step, the frame's own reading.
    DriveInput in = d->stepFrame() == engine_.time().frameCount() ? d->stepInput() : d->driveInput();
    f.drive = {true, in.throttle, in.brake, in.steer, in.handbrake};
  }
  // Pushed even when nothing happened, as the number of entries is the number of frames played.
  frames_.push_back(std::move(f));
}

// The closing checks read the engine as it stands now, so call this before anything moves on from
// the last recorded frame. Events queued since the last afterFrame are left out.
std::string SessionRecorder::text() const {
  std::string out;
  for (auto& l : head_) out += l + "\n";
  long run = 0;
  Drive runDrive;
  auto flush = [&] {
    if (run == 0) return;
    if (runDrive.on)
      out += "drive " + number(runDrive.throttle) + " " + number(runDrive.brake) + " " + number(runDrive.steer) + " " +
             number(runDrive.handbrake) + " for " + seconds(run) + "\n";
    else out += "wait " + seconds(run) + "\n";
    run = 0;
  };
  // A run ends at a frame with events or different inputs. The old run is flushed with its own
  // inputs before runDrive changes, and the events go just before the line that covers their
  // frame. With no driving and a click in frame 91, the text is "wait 1.5", the click, then a new
  // wait that counts frame 91 itself.
  for (auto& f : frames_) {
    if (!f.events.empty() || !(f.drive == runDrive)) {
      flush();
      for (auto& e : f.events) out += e + "\n";
      runDrive = f.drive;
    }
    ++run;
  }
  flush();
  // Where it ended: the scene, and the vehicle to the millimetre.
  if (engine_.hasActiveScene()) out += "expect scene " + word(engine_.scene().name()) + "\n";
  if (DrivingController* d = DrivingController::current().tryGet();
      d && engine_.hasActiveScene() && &d->gameObject().scene() == &engine_.scene()) {
    Vec3 p = d->transform().position();
    out += "expect near " + pathOf(d->gameObject()) + " " + number(p.x) + " " + number(p.y) + " " + number(p.z) +
           " within 0.001\n";
  }
  // Where it ends, and how many frames it plays: a file cut short or damaged is refused.
  out += "end frames " + std::to_string(frames_.size()) + "\n";
  return out;
}

bool SessionRecorder::save(const std::string& path, std::string& error) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  out << text();
  // The stream buffers, so a full disk may show only at the flush; the test has to come after it.
  out.flush();
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace sc
