/*
 * Keeps a shop id only when it is all digits; an empty stored id means none.
 */
#include "station/mall_session.h"

#include "data/relay_client.h"

void MallSession::setShopId(std::string shopId) {
  if (!isDigits(shopId)) shopId.clear();
  std::lock_guard lock(mutex_);
  shopId_ = std::move(shopId);
}

bool MallSession::shopIdValid() const { return !shopId().empty(); }
