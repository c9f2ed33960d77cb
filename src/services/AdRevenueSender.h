#pragma once
#include <string>

#include "platform/sdk/AdMediation.h"

namespace Pelicorn {

// Reports every paid ad impression's revenue to the attribution SDK and counts
// the paid interstitial and rewarded impressions of this run, marking the fifth
// and the tenth of each.
class AdRevenueSender {
public:
    static void SendAdData(const std::string& adUnitID, const rut::AdInfo& adInfo);
    // Makes start-up hand every paid impression to SendAdData.
    static void Install();

    static inline int IS_COUNT = 0;
    static inline int RV_COUNT = 0;
    static void Reset() { IS_COUNT = RV_COUNT = 0; }
};

}  // namespace Pelicorn
