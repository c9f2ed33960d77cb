#pragma once
#include <concepts>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

namespace rut {

template <class... Args>
class Event;

// A handler on an event for as long as this lives: removed however its scope is left, so a test
// that fails half-way leaves no handler on a static event holding its dead locals.
template <class... Args>
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    Subscription(Event<Args...>& event, uint64_t token) : event_(&event), token_(token) {}
    Subscription(Subscription&& o) noexcept : event_(std::exchange(o.event_, nullptr)), token_(o.token_) {}
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            reset();
            event_ = std::exchange(o.event_, nullptr);
            token_ = o.token_;
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset() {
        if (event_) event_->remove(token_);
        event_ = nullptr;
    }

private:
    Event<Args...>* event_ = nullptr;
    uint64_t token_ = 0;
};

// Objects that can die while others still hold them (scene objects, components) expose a lifetime
// token; an event skips member handlers whose owner is gone instead of calling into freed memory.
template <class T>
concept HasLifetime = requires(const T& t) {
    { t.lifetime() } -> std::convertible_to<std::weak_ptr<const void>>;
};

// A lambda or other function object that is not already a std::function.
template <class F, class... Args>
concept CallableObject = std::is_class_v<std::remove_cvref_t<F>> &&
                         !std::is_same_v<std::remove_cvref_t<F>, std::function<void(Args...)>> &&
                         std::is_invocable_v<F&, Args...>;

// A multicast event. Handlers run synchronously in subscription order; a handler added twice runs
// twice; remove() takes out one occurrence; handlers may add or remove handlers while the event is
// raised (the raise works on a snapshot).
template <class... Args>
class Event {
public:
    using Fn = std::function<void(Args...)>;
    using Token = uint64_t;

    template <class T, class M>
    void add(T* object, M method) {
        static_assert(std::is_member_function_pointer_v<M>);
        Handler h;
        h.owner = object;
        h.key = keyOf(method);
        h.fn = [object, method](Args... a) { (object->*method)(a...); };
        if constexpr (HasLifetime<T>) {
            h.life = object->lifetime();
            h.hasLife = true;
        }
        push(std::move(h));
    }
    template <class T, class M>
    void remove(T* object, M method) {
        removeWhere([&](const Handler& h) { return h.owner == object && h.key == keyOf(method); });
    }

    void add(void (*fn)(Args...)) {
        Handler h;
        h.owner = nullptr;
        h.key = keyOf(fn);
        h.fn = fn;
        push(std::move(h));
    }
    void remove(void (*fn)(Args...)) {
        removeWhere([&](const Handler& h) { return h.owner == nullptr && h.key == keyOf(fn); });
    }

    // Lambdas have no identity: adding returns a token to remove them with.
    Token add(Fn fn) {
        Handler h;
        h.fn = std::move(fn);
        push(std::move(h));
        return handlers_.back().token;
    }
    // A captureless lambda also converts to a function pointer, which would make add(Fn) ambiguous;
    // this exact match keeps every callable object on the token path.
    template <CallableObject<Args...> F>
    Token add(F&& fn) {
        return add(Fn(std::forward<F>(fn)));
    }
    void remove(Token token) {
        removeWhere([&](const Handler& h) { return h.token == token; });
    }
    // Adds a handler that is removed when the returned subscription goes.
    template <class F>
    Subscription<Args...> subscribe(F&& fn) {
        return Subscription<Args...>(*this, add(Fn(std::forward<F>(fn))));
    }

    void invoke(Args... args) {
        auto snapshot = handlers_;
        for (auto& h : snapshot) {
            if (h.hasLife && h.life.expired()) continue;
            h.fn(args...);
        }
        prune();
    }
    void operator()(Args... args) { invoke(std::forward<Args>(args)...); }

    size_t count() const {
        size_t n = 0;
        for (auto& h : handlers_)
            if (!(h.hasLife && h.life.expired())) ++n;
        return n;
    }
    bool empty() const { return count() == 0; }
    void clear() { handlers_.clear(); }

private:
    struct Key {
        std::type_index type{typeid(void)};
        unsigned char bytes[2 * sizeof(void*)] = {};
        bool operator==(const Key& o) const {
            return type == o.type && std::memcmp(bytes, o.bytes, sizeof bytes) == 0;
        }
    };
    struct Handler {
        Token token = 0;
        const void* owner = nullptr;
        Key key;
        Fn fn;
        std::weak_ptr<const void> life;
        bool hasLife = false;
    };

    template <class M>
    static Key keyOf(M m) {
        static_assert(sizeof(M) <= sizeof(Key::bytes));
        Key k;
        k.type = typeid(M);
        std::memcpy(k.bytes, &m, sizeof(M));
        return k;
    }
    void push(Handler h) {
        h.token = ++nextToken_;
        handlers_.push_back(std::move(h));
    }
    template <class P>
    void removeWhere(P pred) {
        // A dead owner's address can be reused by a new object; its stale entries must not be the
        // occurrence that gets removed.
        prune();
        for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
            if (pred(*it)) {
                handlers_.erase(it);
                return;
            }
        }
    }
    void prune() {
        std::erase_if(handlers_, [](const Handler& h) { return h.hasLife && h.life.expired(); });
    }

    std::vector<Handler> handlers_;
    Token nextToken_ = 0;
};

}  // namespace rut
