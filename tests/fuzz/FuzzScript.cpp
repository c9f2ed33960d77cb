// The headless run's script files.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptAction> actions;
    std::string error;
    // The same text is parsed at a low, a usual and a high frame rate; `actions` and `error` carry
    // over between passes.
    for (int fps : {1, 60, 1000}) (void)parseScript(text, fps, actions, error);
    return 0;
}
