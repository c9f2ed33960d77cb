/*
 * Gives the services layer its enumerations, bitwise operators for combining ad types, and
 * declarations of their text lookups. AdType values are single bits, and AdInitializationOrder
 * packs three of those same values into one number.
 */
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <utility>

// The services layer's enumerations.
namespace Pelicorn {

enum class InitializationStatus : int32_t { NotInitialized = 0, Initializing = 1, Initialized = 2 };
enum class LogLevel : int32_t { None = 0, Error = 1, Warning = 2, Info = 3, Debug = 4 };
enum class Platform : int32_t { Android = 0, iOS = 1, Amazon = 2 };

// Ad types as flags.
enum class AdType : uint8_t { Banner = 1, Interstitial = 2, Rewarded = 4, All = 7 };
constexpr AdType operator|(AdType a, AdType b) {
    return static_cast<AdType>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr AdType operator&(AdType a, AdType b) {
    return static_cast<AdType>(static_cast<uint8_t>(a) & static_cast<uint8_t>(b));
}
// The complement is taken on a promoted int, so its high bits are set too; the mask keeps the
// three flag bits. ~(Banner | Rewarded) is ~5 & 7 = 2, Interstitial.
constexpr AdType operator~(AdType a) { return static_cast<AdType>(~static_cast<uint8_t>(a) & 7); }

// Three ad-type codes, 3 bits each: the first in bits 6-8, the second in 3-5, the third in 0-2.
enum class AdInitializationOrder : uint16_t {
    // The leading zero makes the literal octal, so a digit is one 3-bit code: 0241 reads 2, 4, 1,
    // which is Interstitial, Rewarded, Banner.
    Inter_Reward_Banner = 0241,
    Inter_Banner_Reward = 0214,
    Reward_Inter_Banner = 0421,
    Reward_Banner_Inter = 0412,
    Banner_Inter_Reward = 0124,
    Banner_Reward_Inter = 0142,
};

const char* toString(InitializationStatus s);
const char* toString(LogLevel l);
const char* toString(Platform p);
std::string toLower(const std::string& s);

std::span<const std::pair<LogLevel, const char*>> enumNames(LogLevel);
std::span<const std::pair<AdInitializationOrder, const char*>> enumNames(AdInitializationOrder);

}  // namespace Pelicorn
