/*
 * Validates the shop id using a copy taken under the session's lock.
 */
#include "mall/mall_session.h"

#include "data/relay_client.h"

bool MallSession::shopIdValid() const { return isDigits(shopId()); }
