#include "platform/Services.h"

#include <atomic>

namespace sc {

namespace {
// Hash codes handed out in creation order, so runs are repeatable.
std::atomic<int> gNextBannerId{0x2a5c1};
}  // namespace

BannerView::BannerView() : id_(gNextBannerId.fetch_add(7919)) {}
int BannerView::nextId() { return gNextBannerId.load(); }
void BannerView::setNextId(int id) { gNextBannerId.store(id); }

}  // namespace sc
