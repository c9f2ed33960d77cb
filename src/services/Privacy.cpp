/*
 * Reads the consent framework's values afresh on each call, with defaults for missing keys.
 */
#include "services/Privacy.h"

#include "platform/sdk/ConsentValues.h"

namespace Pelicorn {

int Privacy::IS_GDPR_APPLICABLE() { return rut::ConsentValues::current().getInt("IABTCF_gdprApplies", 0); }

std::string Privacy::TCString() { return rut::ConsentValues::current().getString("IABTCF_TCString", ""); }

}  // namespace Pelicorn
