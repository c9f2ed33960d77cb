#pragma once
#include <atomic>
#include <string>

namespace Pelicorn {

// The privacy values handed to the SDKs. The two consent framework values are read from the
// device on every access; the others are set during start-up.
class Privacy {
public:
    static inline std::string CCPA_STRING;
    static inline std::atomic<bool> HAS_ATT_CONSENT{true};
    // "IABTCF_gdprApplies" (default 0).
    static int IS_GDPR_APPLICABLE();
    // "IABTCF_TCString" (default "").
    static std::string TCString();
};

}  // namespace Pelicorn
