/*
 * Checks how an event keeps, orders, calls and drops its handlers. Most tests add handlers, raise
 * the event and compare a log of calls, in which each entry is the handler's name followed by the
 * value it got. The log belongs to the fixture and is reached through a global pointer, because
 * plain functions have no object to carry it. Handlers come as functions, methods with their
 * owner, and lambdas, which are removed by token. Later tests cover owners that die while listed
 * and subscriptions that remove their handler themselves.
 */
#include "platform/core/Event.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rut {
namespace {

// Points at the running test's log from SetUp to TearDown and is null otherwise, so the handlers
// below may run just in between.
std::vector<std::string>* gCalls = nullptr;

void freeA(int v) { gCalls->push_back("A" + std::to_string(v)); }
void freeB(int v) { gCalls->push_back("B" + std::to_string(v)); }

// Has no lifetime() method, unlike Mortal, so it gives the event no sign of its death and has to
// outlive the raises. The second method exists to tell handlers of one owner apart.
struct Listener {
    std::string name;
    void onValue(int v) { gCalls->push_back(name + std::to_string(v)); }
    void onOther(int v) { gCalls->push_back(name + "o" + std::to_string(v)); }
};

// An owner that can die while the event still lists it.
struct Mortal {
    std::string name;
    // The number is never read; what counts is whether this pointer still holds it. Resetting it
    // marks the owner as dead while the object itself stays usable.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    std::weak_ptr<const void> lifetime() const { return alive; }
    void onValue(int v) { gCalls->push_back(name + std::to_string(v)); }
};

class coreEvent : public testing::Test {
protected:
    void SetUp() override { gCalls = &calls; }
    void TearDown() override { gCalls = nullptr; }
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

TEST_F(coreEvent, RunsInSubscriptionOrderAndDuplicatesRunTwice) {
    Event<int> e;
    Listener l{"L"};
    e.add(&freeA);
    e.add(&l, &Listener::onValue);
    // The lambda is removed later by this token.
    const auto token = e.add([this](int v) { calls.push_back("lambda" + std::to_string(v)); });
    e.add(&freeA);
    e.add(&l, &Listener::onValue);
    e.add(freeB);
    EXPECT_EQ(e.count(), 6u);
    e.invoke(1);
    EXPECT_EQ(calls, (Calls{"A1", "L1", "lambda1", "A1", "L1", "B1"}));

    // Emptied so that the next comparison sees the second raise alone.
    calls.clear();
    e.remove(token);
    e(2);
    EXPECT_EQ(calls, (Calls{"A2", "L2", "A2", "L2", "B2"}));
}

TEST_F(coreEvent, RemoveTakesOneOccurrenceOfTheExactHandler) {
    Event<int> e;
    Listener a{"a"}, b{"b"};
    e.add(&freeA);
    e.add(&a, &Listener::onValue);
    e.add(&b, &Listener::onValue);
    e.add(&a, &Listener::onOther);
    e.add(&freeA);
    e.add(&a, &Listener::onValue);

    e.remove(&freeA);
    e.remove(&a, &Listener::onValue);
    e.remove(&freeB);                  // never added: no effect
    e.remove(&b, &Listener::onOther);  // same owner, other method: no effect
    e.invoke(3);
    // The list was A, a, b, ao, A, a. Each removal took the earliest match, which leaves b, ao, A,
    // a in their old order.
    EXPECT_EQ(calls, (Calls{"b3", "ao3", "A3", "a3"}));
    EXPECT_EQ(e.count(), 4u);
}

TEST_F(coreEvent, CapturelessLambdaGetsAToken) {
    Event<int> e;
    // Static, so the lambdas can use it without a capture; the next line resets it in case the
    // test runs again in the same process.
    static int hits = 0;
    hits = 0;
    const auto token = e.add([](int v) { hits += v; });
    e.add([](int v) { hits += 10 * v; });
    e.invoke(1);
    e.remove(token);
    e.invoke(1);
    // The first raise adds 1 + 10, and the second, without the removed lambda, adds 10.
    EXPECT_EQ(hits, 21);
}

TEST_F(coreEvent, ChangesDuringInvokeApplyToTheNextRaise) {
    Event<int> e;
    // Declared ahead of the first handler, which captures it by reference, and filled in once the
    // second handler is added.
    Event<int>::Token late = 0;
    bool changed = false;
    e.add([&](int v) {
        calls.push_back("first" + std::to_string(v));
        // Limits the changes to the first raise; otherwise each raise would add one more handler.
        if (changed) return;
        changed = true;
        e.remove(late);
        e.add([this](int x) { calls.push_back("added" + std::to_string(x)); });
    });
    late = e.add([this](int v) { calls.push_back("late" + std::to_string(v)); });

    e.invoke(1);
    // The removed handler still runs and the added one does not: the raise under way keeps the
    // handlers it began with.
    EXPECT_EQ(calls, (Calls{"first1", "late1"}));
    calls.clear();
    e.invoke(2);
    EXPECT_EQ(calls, (Calls{"first2", "added2"}));
}

TEST_F(coreEvent, ExpiredOwnersAreSkipped) {
    Event<int> e;
    Mortal keeper{"keep"}, doomed{"doom"}, killedMidway{"mid"};
    e.add(&keeper, &Mortal::onValue);
    e.add(&doomed, &Mortal::onValue);
    // Ends the next handler's owner in the middle of the raise, so expiry has to be checked right
    // before each call and not once at the start.
    e.add([&](int) { killedMidway.alive.reset(); });
    e.add(&killedMidway, &Mortal::onValue);
    EXPECT_EQ(e.count(), 4u);

    doomed.alive.reset();
    // Dead owners leave the count without any call to remove.
    EXPECT_EQ(e.count(), 3u);
    e.invoke(1);
    EXPECT_EQ(calls, (Calls{"keep1"}));
    EXPECT_EQ(e.count(), 2u);
    EXPECT_FALSE(e.empty());
    e.clear();
    EXPECT_TRUE(e.empty());
}

TEST_F(coreEvent, RemoveIgnoresDeadOwnerAtTheSameAddress) {
    Event<int> e;
    std::optional<Mortal> slot;
    // The optional reuses its own storage, so the second owner gets the first one's address but a
    // new lifetime token.
    slot.emplace(Mortal{"old"});
    e.add(&*slot, &Mortal::onValue);
    slot.reset();
    slot.emplace(Mortal{"new"});
    e.add(&*slot, &Mortal::onValue);
    e.remove(&*slot, &Mortal::onValue);
    e.invoke(1);
    // Had the removal matched the dead entry by address, the live one would have logged new1. The
    // streamed front() is evaluated on failure alone, when the log is not empty.
    EXPECT_TRUE(calls.empty()) << calls.front();
    EXPECT_TRUE(e.empty());
}

// A subscription's handler goes with it, also when an early return or a failed assertion leaves
// the scope; a moved subscription keeps the handler, and a reset one is gone at once.
TEST_F(coreEvent, ASubscriptionRemovesItsHandlerWhenItGoes) {
    Event<int> e;
    int heard = 0;
    const auto listen = [&] { return e.subscribe([&](int v) { heard += v; }); };
    {
        // Has to be a named variable: a temporary would drop its handler at the end of the
        // statement.
        auto sub = listen();
        e.invoke(1);
    }
    e.invoke(10);
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(e.empty());

    Subscription<int> kept;
    {
        auto sub = listen();
        kept = std::move(sub);
    }
    e.invoke(100);
    // The raises are powers of ten, so the sum shows which were heard: 1 and 100, not 10.
    EXPECT_EQ(heard, 101);
    kept.reset();
    e.invoke(1000);
    EXPECT_EQ(heard, 101);
    EXPECT_TRUE(e.empty());
}

TEST_F(coreEvent, ArgumentsReachEveryHandler) {
    Event<const std::string&, int> e;
    std::string seen;
    e.add([&](const std::string& s, int n) { seen += s + std::to_string(n); });
    e.add([&](const std::string& s, int n) { seen += s + std::to_string(n + 1); });
    const std::string arg = "x";
    e(arg, 1);
    // Both handlers get the same arguments; the second adds one itself, so the text also shows
    // their order.
    EXPECT_EQ(seen, "x1x2");
}

}  // namespace
}  // namespace rut
