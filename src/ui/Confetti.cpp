/*
 * Runs a short confetti burst made of UI images. onEnable builds a fresh root with its pieces and
 * gives them random speeds, onFrame moves them by hand until `lifetime` has passed, and clear ends
 * the burst, whether by age, by disabling or before a new one. An empty `pieces_` is the sign that
 * nothing is running.
 */
#include "ui/Confetti.h"

#include <random>

#include "platform/data/Reflect.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace {
const rut::Color kColours[] = {{0.96f, 0.77f, 0.26f, 1}, {0.25f, 0.64f, 0.3f, 1},  {0.85f, 0.27f, 0.17f, 1},
                               {0.25f, 0.45f, 0.85f, 1}, {0.95f, 0.95f, 0.95f, 1}, {0.8f, 0.35f, 0.75f, 1}};
constexpr float kGravity = -1500;  // canvas units per second squared

// A generator of its own, so a burst never moves the game's random draws.
float between(float lo, float hi) {
    // Static, so the sequence runs on from one burst to the next and two bursts in a run differ;
    // the fixed seed makes it repeat from run to run.
    static std::mt19937 gen(20261224u);
    return std::uniform_real_distribution<float>(lo, hi)(gen);
}
}  // namespace

void Confetti::reflect(rut::TypeBuilder<Confetti>& t) {
    t.field("count", &Confetti::count).field("lifetime", &Confetti::lifetime);
}

void Confetti::onEnable() {
    clear();
    age_ = 0;
    auto& root = rut::SceneObject::create("Confetti", &transform());
    auto& rrt = root.addComponent<rut::RectTransform>();
    rrt.anchorMin = {0, 0};
    rrt.anchorMax = {1, 1};
    rrt.sizeDelta = {0, 0};
    root_ = rut::Ref<rut::SceneObject>(&root);
    for (int i = 0; i < count; ++i) {
        auto& o = rut::SceneObject::create("ConfettiPiece", &root.transform());
        auto& rt = o.addComponent<rut::RectTransform>();
        // From along the bottom edge, thrown up and inward.
        const float x = between(0.0f, 1.0f);
        // Both anchors at one point pin the piece to the fraction x of the root's width, on its
        // bottom edge; the offset below starts it 20 units under that edge.
        rt.anchorMin = rt.anchorMax = {x, 0};
        rt.anchoredPosition = {0, -20};
        rt.sizeDelta = {between(18.0f, 30.0f), between(10.0f, 16.0f)};
        auto& img = o.addComponent<rut::Image>();
        img.sprite.path = "ui/confetti.png";
        // The six colours repeat in turn: piece 6 has the first again, and of 70 pieces the first
        // four colours get 12 and the other two 11.
        img.color = kColours[static_cast<size_t>(i) % std::size(kColours)];
        img.raycastTarget = false;
        o.transform().setLocalEulerAngles({0, 0, between(0.0f, 360.0f)});
        // The sideways speed points to the middle and grows with the distance from it: at x = 0 it
        // is 150 to 450 to the right, at x = 0.5 it is zero, at x = 1 it is the same to the left.
        pieces_.push_back({rut::Ref<rut::SceneObject>(&o),
                           {(0.5f - x) * between(300.0f, 900.0f), between(1300.0f, 2100.0f)},
                           between(-400.0f, 400.0f)});
    }
}

void Confetti::onFrame() {
    if (pieces_.empty()) return;
    // Unscaled time keeps the pieces falling when the game's time scale is 0.
    const float dt = rut::Time::unscaledDeltaTime();
    age_ += dt;
    if (age_ >= lifetime) {
        clear();
        return;
    }
    for (Piece& p : pieces_) {
        if (!p.obj) continue;
        p.velocity.y += kGravity * dt;
        // The drag is a share of the speed for this frame: at dt = 0.02 the factor is 0.988.
        p.velocity = p.velocity * (1.0f - 0.6f * dt);  // paper drifts
        auto* rt = p.obj->getComponent<rut::RectTransform>();
        rt->anchoredPosition = rt->anchoredPosition + p.velocity * dt;
        p.obj->transform().setLocalEulerAngles({0, 0, p.obj->transform().localEulerAngles().z + p.spin * dt});
    }
}

void Confetti::onDisable() { clear(); }

void Confetti::clear() {
    pieces_.clear();
    // The pieces were created under the root, so destroying it is enough; their references are
    // dropped first.
    if (root_) rut::Engine::current().destroy(*root_);
    root_ = {};
}
