#include "app/Trace.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "app/TestAdOverlay.h"
#include "course/AINameTracker.h"
#include "game/Level.h"
#include "game/MainManager.h"
#include "league/GG_Leaderboard.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/data/JsonText.h"
#include "platform/net/UrlOpener.h"
#include "platform/render/TextFit.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UISystem.h"
#include "services/AdsManager.h"
#include "services/CPButton.h"
#include "services/Tallowin.h"
#include "services/TallowinSettings.h"
#include "ui/CountUp.h"
#include "ui/FxMngr.h"
#include "ui/PauseMenu.h"
#include "ui/RemoteBundleInitializer.h"
#include "vehicle/CarManager.h"
#include "vehicle/Carcontroller.h"
#include "vehicle/TruckFx.h"

using nlohmann::json;

namespace {

// The component that takes the object's presses, if any: a button, a slider, a field, the wheel.
rut::Component* pointerHandlerOf(const rut::SceneObject& o) {
    for (auto& c : o.components())
        if (c->enabled() && dynamic_cast<rut::PointerHandler*>(c.get())) return c.get();
    return nullptr;
}

// What a tap on the control would do: nothing when it, or a canvas group above it, says no, or when
// a tap on its centre would land on something else (a modal panel, the banner, another control).
bool takesTaps(const rut::Component& handler, const rut::HitTester& taps) {
    if (auto* b = dynamic_cast<const rut::Button*>(&handler); b && !b->interactable) return false;
    if (!handler.enabled() || !rut::groupInteractable(handler.object())) return false;
    rut::Vector2 centre;
    return rut::UISystem::screenCenterOf(handler.object(), centre) && taps.handler(centre) == &handler;
}

// The nearest control above a control, for telling its own parts from a neighbour.
const rut::SceneObject* enclosingControl(const rut::SceneObject& o) {
    for (const rut::Transform* t = o.transform().parent(); t; t = t->parent())
        if (pointerHandlerOf(t->object())) return &t->object();
    return nullptr;
}

double tenth(float v) { return std::round(static_cast<double>(v) * 10.0) / 10.0; }

// The object's drawn rectangle in window pixels, origin top left.
json screenRect(const rut::RectTransform& rt, const rut::Canvas& c) {
    const rut::Rect r = rt.worldRect();
    const rut::Vector2 tl = c.toScreen({r.x, r.y + r.height});
    const float s = c.scaleFactor();
    return {tenth(tl.x), tenth(tl.y), tenth(r.width * s), tenth(r.height * s)};
}

// Whether a text's lines run past its box, laid out as the renderer lays it out. The faces load on
// first use; where they cannot, nothing is said.
class OverflowMeter {
public:
    bool overflows(const rut::Text& t, const rut::RectTransform& rt, const rut::Canvas& c) {
        if (!loaded_) {
            loaded_ = true;
            std::string why;
            usable_ = fonts_.load(why);
        }
        if (!usable_ || t.text.empty()) return false;
        const rut::Rect r = rt.worldRect();
        const rut::Rect own = rt.rect();
        const float s = c.scaleFactor();
        const float unit = s * (own.height > 0 ? r.height / own.height : 1.0f);
        const rut::Vector2 tl = c.toScreen({r.x, r.y + r.height});
        const float w = r.width * s, h = r.height * s;
        std::string key = t.text;
        for (float v : {w, h, unit, t.fontSize}) key += '|' + std::to_string(std::lround(v * 100));
        key += '|' + std::to_string(static_cast<int>(t.alignment)) + (t.wrap ? "w" : "") +
               (rut::isButtonLabel(t) ? "b" : "");
        if (auto it = seen_.find(key); it != seen_.end()) return it->second;
        const bool over = rut::fitText(t, tl.x, tl.y, tl.x + w, tl.y + h, unit, fonts_, true).overflow;
        if (seen_.size() > 4096) seen_.clear();
        seen_.emplace(std::move(key), over);
        return over;
    }

private:
    rut::FontLibrary fonts_;
    bool loaded_ = false, usable_ = false;
    std::unordered_map<std::string, bool> seen_;
};

OverflowMeter& overflowMeter() {
    static OverflowMeter m;
    return m;
}

json uiState() {
    json ui = json::object();
    const rut::HitTester taps;
    rut::Engine::current().forEachObject([&](rut::SceneObject& o) {
        auto* rt = o.getComponent<rut::RectTransform>();
        if (!o.activeInHierarchy() || !rt) return;
        json e = json::object();
        rut::Canvas* canvas = rut::UISystem::isVisibleUI(o) ? rut::canvasOf(o) : nullptr;
        if (canvas) e["rect"] = screenRect(*rt, *canvas);
        if (auto* t = o.getComponent<rut::Text>()) {
            e["text"] = t->text;
            if (canvas && t->isActiveAndEnabled() && overflowMeter().overflows(*t, *rt, *canvas))
                e["overflow"] = true;
        }
        // A figure counting up reports its true value; what the screen shows meanwhile is "shown".
        if (auto* c = o.getComponent<CountUp>(); c && c->counting()) {
            e["shown"] = e["text"];
            e["text"] = std::to_string(c->target());
        }
        if (auto* f = o.getComponent<rut::InputField>()) e["text"] = f->text;
        if (auto* img = o.getComponent<rut::Image>(); img && img->type == rut::ImageType::Filled)
            e["fill"] = img->fillAmount;
        if (auto* s = o.getComponent<rut::Slider>()) e["value"] = s->value;
        if (rut::Component* h = pointerHandlerOf(o)) {
            e["interactable"] = takesTaps(*h, taps);
            if (const rut::SceneObject* outer = enclosingControl(o)) e["within"] = outer->name;
        }
        std::string key = o.name;
        for (int n = 2; ui.contains(key); ++n) key = o.name + "#" + std::to_string(n);
        ui[key] = e;
    });
    return ui;
}

// The window's size, its safe-area insets and the content area the screens lay out in, all in
// window pixels ([top, right, bottom, left] for insets, [x, y, w, h] for areas).
json screenState() {
    const rut::ScreenInsets sa = rut::Screen::safeArea(), in = rut::Screen::contentInsets();
    const float w = static_cast<float>(rut::Screen::width()), h = static_cast<float>(rut::Screen::height());
    bool top = false;
    const float strip = rut::Screen::reservedStrip(top);
    json j = {
        {"size", {rut::Screen::width(), rut::Screen::height()}},
        {"safeArea", {tenth(sa.top), tenth(sa.right), tenth(sa.bottom), tenth(sa.left)}},
        {"content",
         {tenth(in.left), tenth(in.top), tenth(w - in.left - in.right), tenth(h - in.top - in.bottom)}}};
    if (strip > 0) j["strip"] = {{"side", top ? "top" : "bottom"}, {"height", tenth(strip)}};
    return j;
}

// The open league board: its league, the player's cups, place and whether the row shows yet, and
// the rows in view from the top, each as [place, name, cups].
json leagueState() {
    GG_Leaderboard* b = rut::Engine::current().findObjectOfType<GG_Leaderboard>();
    if (!b || !b->Content || !b->myslot) return nullptr;
    auto textIn = [](rut::Transform* t, std::initializer_list<int> path) -> std::string {
        for (int i : path) t = t ? t->getChild(i) : nullptr;
        auto* txt = t ? t->object().getComponent<rut::Text>() : nullptr;
        return txt ? txt->text : std::string();
    };
    json rows = json::array();
    rut::Transform& list = *b->Content;
    for (int i = list.childCount() - 1; i >= 0; --i) {
        rut::Transform* row = list.getChild(i);
        if (!row->object().activeInHierarchy() || &row->object() == b->myslot.get()) continue;
        rows.push_back({textIn(row, {1}), textIn(row, {0, 0}), textIn(row, {0, 1, 0})});
    }
    rut::Transform* content =
        b->myslot->transform().childCount() > 0 ? b->myslot->transform().getChild(0) : nullptr;
    return {{"league", GG_Leaderboard::MyLeague()},
            {"cups", GG_Leaderboard::MyScoreCup()},
            {"place", b->rowCount() + 1 - b->myslot->transform().siblingIndex()},
            {"rowShown", content && content->object().activeSelf()},
            {"animating", b->animating()},
            {"rows", rows}};
}

// Sounds started since the previous line, then the loops that played meanwhile.
json audioState() {
    json a = json::array();
    for (const std::string& s : rut::Audio::takeHeard()) a.push_back(s);
    return a;
}

// Effect bursts started since the previous line, and how dirty the player's truck is.
json fxState() {
    json f;
    f["bursts"] = FxMngr::takeBursts();
    CarManager* cm = CarManager::Instance.get();
    const TruckFx* t = cm && cm->myCar ? cm->myCar->getComponent<TruckFx>() : nullptr;
    f["dirt"] = t ? t->dirt : 0.0f;
    return f;
}

}  // namespace

nlohmann::json servicesState() {
    using namespace Pelicorn;
    json s;
    s["status"] = toString(Tallowin::initializationStatus);
    json types = json::object();
    if (Banner* b = AdsManager::banner()) types["banner"] = {{"displayed", b->IsDisplayed()}};
    if (Interstitial* i = AdsManager::interstitial()) types["interstitial"] = {{"loaded", i->IsReady()}};
    if (Rewarded* r = AdsManager::rewarded()) types["rewarded"] = {{"loaded", r->IsReady()}};
    s["adTypes"] = types;
    // Read directly: the manager's own query logs when there is no interstitial.
    if (Interstitial* i = AdsManager::interstitial()) {
        const AdSettings* a = TallowinSettings::AdSettings();
        s["nextInterstitial"] =
            i->_lastInterstitialTimestamp + (a ? a->interstitialInterval : 30.0f) - Interstitial::Now();
    } else {
        s["nextInterstitial"] = nullptr;
    }
    s["testAd"] = TestAdOverlay::covering();
    return s;
}

// The cross-promotion button's entry and the frame its clip has reached, while it exists.
static json crossPromoState() {
    auto* cp = rut::Engine::current().findObjectOfType<Pelicorn::CPButton>();
    if (!cp) return nullptr;
    json c = json::object();
    if (const Pelicorn::VideoAndUrl* e = cp->current()) {
        c["entry"] = e->name;
        c["url"] = rut::Log::cut(e->url());
    }
    if (rut::VideoPlayer* vp = cp->_vp.get()) {
        c["clip"] = vp->clip.path;
        c["playing"] = vp->isPlaying();
        c["frame"] = vp->frame();
    }
    return c;
}

// The last link asked to open, once one was.
static json openUrlState() {
    const rut::UrlOpener::Record r = rut::UrlOpener::last();
    if (r.count == 0) return nullptr;
    return {{"url", rut::Log::cut(r.url)}, {"refused", r.refused}, {"count", r.count}};
}

// The show car from the remote bundle, once it stands in the scene.
static json remoteBundleState() {
    auto* rb = rut::Engine::current().findObjectOfType<RemoteBundleInitializer>();
    if (!rb || !rb->placed()) return nullptr;
    return {{"placed", rb->placed()->name}};
}

std::string TraceWriter::line(bool final) {
    rut::Engine& e = rut::Engine::current();
    json j;
    j["frame"] = e.time().frameCount;
    j["time"] = e.time().time;
    j["scene"] = e.activeScene().name();
    json prefs = json::object();
    for (auto& entry : store_.entries()) {
        std::visit([&](auto& v) { prefs[entry.key] = v; }, entry.value);
    }
    j["prefs"] = prefs;
    j["paused"] = PauseMenu::paused();
    j["screen"] = screenState();
    j["ui"] = uiState();
    CarManager* cm = CarManager::Instance.get();
    if (cm && cm->myCar && cm->carPosition) {
        rut::Vector3 p = cm->carPosition->position();
        rut::Vector3 v;
        double now = e.time().time;
        if (hasLastCar_ && now > lastTime_) {
            float dt = static_cast<float>(now - lastTime_);
            v = {(p.x - lastCar_[0]) / dt, (p.y - lastCar_[1]) / dt, (p.z - lastCar_[2]) / dt};
        }
        lastCar_[0] = p.x, lastCar_[1] = p.y, lastCar_[2] = p.z;
        lastTime_ = now;
        hasLastCar_ = true;
        int kmh = MainManager::instance ? MainManager::instance->carKMH : 0;
        j["car"] = {{"position", {p.x, p.y, p.z}}, {"velocity", {v.x, v.y, v.z}}, {"kmh", kmh}};
    } else {
        hasLastCar_ = false;
    }
    // Where the rival is on the course, while a level with one runs.
    if (MainManager* mm = MainManager::instance.get(); mm && mm->currentLevel && mm->currentLevel->enemyCar) {
        rut::Vector3 r = mm->currentLevel->enemyCar->transform().position();
        j["rival"] = {{"position", {r.x, r.y, r.z}}};
        const AINameTracker* tag = nullptr;
        rut::Engine::current().forEachObject([&](rut::SceneObject& o) {
            if (!tag) tag = o.getComponent<AINameTracker>();
        });
        if (tag) {
            const bool shown = tag->myText && tag->myText->object().activeInHierarchy();
            j["rival"]["tag"] = {{"name", tag->myText ? tag->myText->text : ""},
                                 {"flag", tag->myFlag ? tag->myFlag->sprite.path : ""},
                                 {"shown", shown}};
            if (const auto& box = tag->screenBox())
                j["rival"]["tag"]["rect"] = {tenth(box->x), tenth(box->y), tenth(box->width),
                                             tenth(box->height)};
        }
    }
    json log = json::array();
    for (auto& l : rut::Log::since(lastLog_)) {
        log.push_back({{"level", rut::Log::levelName(l.level)}, {"text", l.text}});
        lastLog_ = l.seq;
    }
    j["services"] = servicesState();
    j["log"] = log;
    if (json league = leagueState(); !league.is_null()) j["league"] = league;
    j["audio"] = audioState();
    j["fx"] = fxState();
    if (json cp = crossPromoState(); !cp.is_null()) j["crossPromo"] = cp;
    if (json url = openUrlState(); !url.is_null()) j["openUrl"] = url;
    if (json rb = remoteBundleState(); !rb.is_null()) j["remoteBundle"] = rb;
    if (final) j["final"] = true;
    return rut::dumpJson(j);
}

bool openTraceOutput(const std::string& name, TraceOutput& to) {
    // No name means no trace: this is a success that leaves out null, which callers must check
    // before writing.
    if (name.empty()) return true;
    if (name == "-") {
        to.out = &std::cout;
        return true;
    }
    // An existing file of this name is emptied. The TraceOutput owns the stream and out only
    // points into it, so the struct must outlive all writing.
    to.file = std::make_unique<std::ofstream>(name);
    if (!*to.file) {
        std::fprintf(stderr, "ruttrack: cannot write the trace file '%s'\n", name.c_str());
        return false;
    }
    to.out = to.file.get();
    return true;
}
