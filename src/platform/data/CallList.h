#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace rut {

using MethodArg = std::variant<std::monostate, bool, int32_t, float, std::string>;

struct MethodInfo {
    enum class Arg { None, Bool, Int, Float, String };
    std::string name;
    Arg arg = Arg::None;
    std::function<void(Component&, const MethodArg&)> call;
};

// Calls that a control makes when it fires (a button's click, a field's end of editing): bound in
// data to a component's registered method, or added in code.
class CallList {
public:
    struct Bound {
        Ref<Component> target;
        const MethodInfo* method = nullptr;
        MethodArg arg;         // the stored argument
        bool dynamic = false;  // the method takes the control's own value instead
    };

    // Runs every call; `value` goes to methods bound as dynamic (the text of an input field).
    void invoke(const std::string& value = {}) const;
    int addListener(std::function<void(const std::string&)> fn);
    void removeListener(int id);
    void removeAllListeners() { listeners_.clear(); }
    size_t size() const { return bound.size() + listeners_.size(); }

    std::vector<Bound> bound;

private:
    std::vector<std::pair<int, std::function<void(const std::string&)>>> listeners_;
    int nextId_ = 0;
};

}  // namespace rut
