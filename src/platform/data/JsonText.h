#pragma once
#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace rut {

// Deeper than this, a file is not one anyone wrote by hand; every reader of the tree (copies, the
// loader, writing it out) recurses, so such a file is refused before it can run the stack out.
constexpr size_t kMaxJsonDepth = 256;

struct JsonTextError {
    std::string jsonPath;  // where reading stopped, "$" for the top
    std::string reason;
};

// Parses JSON text without throwing: syntax errors, numbers out of range and nesting past
// kMaxJsonDepth come back in `error` with the JSON path where reading stopped.
bool parseJsonText(std::string_view text, nlohmann::json& out, JsonTextError& error);

// Writes JSON as text whatever its strings hold: invalid UTF-8 is replaced, not thrown.
std::string dumpJson(const nlohmann::json& j);
std::string dumpJson(const nlohmann::ordered_json& j);

// Small settings files of the data directory (not assets): the services' configuration, the
// consent values. A file is read only up to maxBytes, so a device file or a runaway file cannot
// fill memory.
constexpr size_t kMaxSettingsFileBytes = 1u << 20;
enum class JsonFileRead { Read, Missing, Failed };
// `error` (on Failed) is the reason without the file's name: "$.data: malformed JSON: ...",
// "not a regular file", "larger than 1048576 bytes".
JsonFileRead readJsonFile(const std::filesystem::path& path, nlohmann::json& out, std::string& error,
                          size_t maxBytes = kMaxSettingsFileBytes);

}  // namespace rut
