#include "gameplay/Confetti.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/PortableMath.h"

namespace sc {

namespace {
// 0..1 from a piece's index and a salt: the same every run.
float unit(int index, std::uint32_t salt) {
  std::uint32_t h = static_cast<std::uint32_t>(index) * 2654435761u ^ salt * 2246822519u;
  h = (h ^ (h >> 15)) * 2246822519u;
  h ^= h >> 13;
  return static_cast<float>(h & 0xffffu) / 65535.0f;
}
constexpr float kFadeSeconds = 0.7f;
}  // namespace

void Confetti::describe(Describe<Confetti>& d) {
  d.field("pieces", &Confetti::pieces);
  d.field("origin", &Confetti::origin);
  d.field("delay", &Confetti::delay);
  d.field("seconds", &Confetti::seconds);
  d.field("speed", &Confetti::speed);
  d.field("gravity", &Confetti::gravity);
  d.field("drag", &Confetti::drag);
  d.field("sound", &Confetti::sound);
}

Vec2 Confetti::offsetAt(int index, float t) const {
  // A fan upwards, wider than it is tall, with fast and slow throws.
  const float angle = (20 + 140 * unit(index, 1)) * kDeg2Rad;
  const float v = speed * (0.4f + 0.6f * unit(index, 2));
  const Vec2 v0{pmath::cos(angle) * v, pmath::sin(angle) * v};
  const float k = std::max(drag, 0.01f);
  const float e = 1 - pmath::exp(-k * t);
  // Linear drag: x = v0/k (1 - e^-kt); y likewise, less the fall toward its terminal speed g/k.
  return {v0.x / k * e, (v0.y + gravity / k) / k * e - gravity / k * t};
}

void Confetti::onEnable() {
  since_ = 0;
  done_ = false;
  if (sizes_.size() != pieces.size()) {
    sizes_.assign(pieces.size(), Vec2{0, 0});
    colors_.assign(pieces.size(), Color{});
    for (std::size_t i = 0; i < pieces.size(); ++i)
      if (Image* img = pieces[i].tryGet()) {
        sizes_[i] = img->rect.size;
        colors_[i] = img->color;
      }
  }
  for (auto& p : pieces)
    if (Image* img = p.tryGet()) img->gameObject().setActive(false);
}

void Confetti::update() {
  if (done_) return;
  since_ += time().unscaledDeltaTime();
  const float t = since_ - delay;
  if (t < 0) return;
  const bool over = t >= seconds;
  if (t - time().unscaledDeltaTime() < 0)
    if (AudioSource* a = sound.tryGet()) a->play();
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    Image* img = pieces[i].tryGet();
    if (!img) continue;
    GameObject& o = img->gameObject();
    if (over) {
      o.setActive(false);
      continue;
    }
    if (!o.activeSelf()) o.setActive(true);
    const int n = static_cast<int>(i);
    img->rect.position = origin + offsetAt(n, t);
    // A turning scrap of paper: its width comes and goes.
    const float spin = 5 + 7 * unit(n, 3);
    img->rect.size = {sizes_[i].x * (0.2f + 0.8f * std::abs(pmath::cos(spin * t + 6.28f * unit(n, 4)))), sizes_[i].y};
    Color c = colors_[i];
    c.a *= std::clamp((seconds - t) / kFadeSeconds, 0.0f, 1.0f);
    img->color = c;
  }
  done_ = over;
}

}  // namespace sc
