/*
 * Fires a control's calls: the bound methods in list order, then the listeners. Both run from
 * copies, so changes made during a firing count from the next one.
 */
#include "platform/data/CallList.h"

#include "platform/scene/Engine.h"

namespace rut {

void CallList::invoke(const std::string& value) const {
    auto calls = bound;  // a call may rebind the list (it may even destroy its own control)
    auto listeners = listeners_;
    for (auto& b : calls) {
        Component* c = b.target.get();
        // A binding with a null target or no method is skipped, and the loop goes on.
        if (!c || !b.method) continue;
        MethodArg arg = b.dynamic ? MethodArg(value) : b.arg;
        Engine::safeCall(*c, b.method->name.c_str(), [&] { b.method->call(*c, arg); });
    }
    for (auto& l : listeners) l.second(value);
}

int CallList::addListener(std::function<void(const std::string&)> fn) {
    listeners_.emplace_back(++nextId_, std::move(fn));
    return nextId_;
}

void CallList::removeListener(int id) {
    std::erase_if(listeners_, [id](auto& l) { return l.first == id; });
}

}  // namespace rut
