/*
 * Computes UI rectangles, applies values to controls and routes pointer input to them. Rectangles
 * are worked out on demand from anchors up to the root canvas, in canvas units with y running up;
 * Canvas converts them to and from window pixels, whose y runs down. Graphics are gathered back to
 * front, and a press is tested against that list from its end, then goes to the nearest enabled
 * handler at or above the graphic found. The handler is remembered per pointer id until release,
 * so drags reach it wherever the pointer goes. Keyboard input goes to the one input field held in
 * g_focused.
 */
#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/data/Reflect.h"
#include "platform/input/Input.h"
#include "platform/ui/UISystem.h"

namespace rut {

// ---------------------------------------------------------------------------------------------
// Layout

void RectTransform::reflect(TypeBuilder<RectTransform>& t) {
    t.field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("anchoredPosition", &RectTransform::anchoredPosition)
        .field("sizeDelta", &RectTransform::sizeDelta)
        .field("landscape", &RectTransform::landscape)
        .field("landscapeAnchorMin", &RectTransform::landscapeAnchorMin)
        .field("landscapeAnchorMax", &RectTransform::landscapeAnchorMax)
        .field("landscapePivot", &RectTransform::landscapePivot)
        .field("landscapePosition", &RectTransform::landscapePosition)
        .field("landscapeSize", &RectTransform::landscapeSize);
}

// The landscape values are taken as a complete set, never mixed with the others, and only if this
// element opts in and its root canvas is wider than tall. The canvas decides that from the window
// alone, so asking it here cannot recurse into layout.
RectTransform::Layout RectTransform::layout() const {
    if (landscape)
        if (Canvas* c = canvasOf(object()); c && c->landscape())
            return {landscapeAnchorMin, landscapeAnchorMax, landscapePivot, landscapePosition, landscapeSize};
    return {anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta};
}

// The rectangle that anchors are resolved against, in canvas units and before any scaling.
Rect RectTransform::parentRect() const {
    Transform* p = transform().parent();
    if (p) {
        // A canvas's own children lay out in its content area.
        if (auto* c = p->object().getComponent<Canvas>(); c && canvasOf(object()) == c)
            return c->contentRect();
        // This recurses upward until a canvas ends it. A parent whose canvas is nested in another
        // one also arrives here, and its rect() is then the whole window.
        if (auto* pr = p->object().getComponent<RectTransform>()) return pr->rect();
    }
    if (auto* c = object().getComponent<Canvas>()) return c->canvasRect();
    if (Canvas* c = canvasOf(object())) return c->canvasRect();
    // With no canvas above, a fixed portrait area gives the anchors something to resolve against.
    return {0, 0, 1080, 1920};
}

Rect RectTransform::rect() const {
    // A canvas fills the window whatever its own numbers say.
    if (auto* c = object().getComponent<Canvas>()) return c->canvasRect();
    Rect pr = parentRect();
    const Layout l = layout();
    // Example in x: parent at 0 and 1000 wide, anchors 0.25 and 0.75, sizeDelta -100, pivot 0.5,
    // position 20. The anchors give 250 and 750, the width is 500 - 100 = 400, the pivot lands at
    // 250 + 250 + 20 = 520, and the left edge at 520 - 200 = 320.
    float minX = pr.x + pr.width * l.anchorMin.x, maxX = pr.x + pr.width * l.anchorMax.x;
    float minY = pr.y + pr.height * l.anchorMin.y, maxY = pr.y + pr.height * l.anchorMax.y;
    // sizeDelta is added to the anchor span: with equal anchors it is the size itself, with spread
    // anchors it is the difference from the stretched size.
    float w = (maxX - minX) + l.sizeDelta.x, h = (maxY - minY) + l.sizeDelta.y;
    // The pivot sits at the anchors' reference point plus the anchored position.
    float px = minX + (maxX - minX) * l.pivot.x + l.anchoredPosition.x;
    float py = minY + (maxY - minY) * l.pivot.y + l.anchoredPosition.y;
    // Stepping back by the pivot's share of the size keeps the pivot point in place when the size
    // changes.
    return {px - w * l.pivot.x, py - h * l.pivot.y, w, h};
}

// Adds the scales that rect() leaves out: first the element's own, then each ancestor's. Hit tests
// need this rectangle, since it is the one that matches the scaled picture.
Rect RectTransform::worldRect() const {
    Rect r = rect();
    const Vector2 pivot = layout().pivot;
    // Scale about each ancestor's pivot, innermost first.
    Vector2 pivotPt{r.x + r.width * pivot.x, r.y + r.height * pivot.y};
    Vector2 s{transform().localScale().x, transform().localScale().y};
    // Example in x: a rectangle at 200, 100 wide, with pivot 0.5 and scale 2 has its pivot point
    // at 250, so it becomes 250 - 50 * 2 = 150 with width 200.
    Rect out{pivotPt.x - (pivotPt.x - r.x) * s.x, pivotPt.y - (pivotPt.y - r.y) * s.y, r.width * s.x,
             r.height * s.y};
    for (Transform* p = transform().parent(); p; p = p->parent()) {
        auto* pr = p->object().getComponent<RectTransform>();
        // The walk ends below the nearest canvas, whose own scale is not applied, or at the first
        // ancestor without a RectTransform.
        if (!pr || p->object().getComponent<Canvas>()) break;
        // The ancestor's unscaled rectangle is right here: its own scale is applied in this step,
        // and the scales above it follow in later rounds.
        Rect prr = pr->rect();
        const Vector2 ppv = pr->layout().pivot;
        Vector2 pp{prr.x + prr.width * ppv.x, prr.y + prr.height * ppv.y};
        Vector2 ps{p->localScale().x, p->localScale().y};
        // Example in x: 150 with width 200, under an ancestor with its pivot point at 500 and
        // scale 0.5, becomes 500 - 350 * 0.5 = 325 with width 100.
        out = {pp.x + (out.x - pp.x) * ps.x, pp.y + (out.y - pp.y) * ps.y, out.width * ps.x,
               out.height * ps.y};
    }
    return out;
}

// Needs no change to the pivot: with no extra size or offset, the pivot terms in rect() cancel out
// and the parent's rectangle results. The landscape set is left as it is.
void RectTransform::stretchToParent() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
}

static const std::pair<ScreenMatchMode, const char*> kMatchModes[] = {
    {ScreenMatchMode::Expand, "expand"}, {ScreenMatchMode::MatchWidthOrHeight, "matchWidthOrHeight"}};
// The unnamed parameter only selects the overload for this enum; its value is not read.
std::span<const std::pair<ScreenMatchMode, const char*>> enumNames(ScreenMatchMode) { return kMatchModes; }

void Canvas::reflect(TypeBuilder<Canvas>& t) {
    t.field("referenceResolution", &Canvas::referenceResolution)
        .field("screenMatchMode", &Canvas::screenMatchMode)
        .field("match", &Canvas::match)
        .field("sortingOrder", &Canvas::sortingOrder)
        .field("safeArea", &Canvas::safeArea);
}

namespace {
// Zero insets stand for the whole window, so the callers need no separate case for canvases that
// ignore the safe area.
ScreenInsets insetsFor(const Canvas& c) { return c.safeArea ? Screen::contentInsets() : ScreenInsets{}; }
}  // namespace

// Window pixels per canvas unit, measured on the area inside the insets.
float Canvas::scaleFactor() const {
    const ScreenInsets in = insetsFor(*this);
    // At least one pixel per side, and below at least one reference unit, keeps the ratios above
    // zero when a window has no size: the logarithms need that, and so do the callers that divide
    // by the result.
    const float w = std::max(1.0f, static_cast<float>(Screen::width()) - in.left - in.right);
    const float h = std::max(1.0f, static_cast<float>(Screen::height()) - in.top - in.bottom);
    float sw = w / std::max(1.0f, referenceResolution.x);
    float sh = h / std::max(1.0f, referenceResolution.y);
    // The smaller ratio keeps the whole reference area in view. With a reference of 1080 x 1920 in
    // a window of 1080 x 2400 the ratios are 1 and 1.25, so the scale is 1 and the extra height
    // becomes more canvas.
    if (screenMatchMode == ScreenMatchMode::Expand) return std::min(sw, sh);
    // Blend in log space, so a window twice as wide and half as tall keeps the scale.
    float m = std::clamp(match, 0.0f, 1.0f);
    // Example: ratios 2 and 0.5 with match 0.5 have logarithms 1 and -1, which average to 0, a
    // scale of 1; a plain average would give 1.25.
    return std::exp2(std::log2(sw) * (1 - m) + std::log2(sh) * m);
}

// Covers the entire window, insets included, although the scale comes from the inset area.
Rect Canvas::canvasRect() const {
    float s = scaleFactor();
    return {0, 0, static_cast<float>(Screen::width()) / s, static_cast<float>(Screen::height()) / s};
}

// The y origin is the bottom inset because canvas y runs up. Example: scale 2 and a window of 1000
// x 2000 with insets of 100 at the top and 40 at the bottom give y = 20 and height 1000 - 70 =
// 930.
Rect Canvas::contentRect() const {
    const float s = scaleFactor();
    const ScreenInsets in = insetsFor(*this);
    const Rect all = canvasRect();
    return {in.left / s, in.bottom / s, all.width - (in.left + in.right) / s,
            all.height - (in.top + in.bottom) / s};
}

// Judged on the content area, so insets can tip the result; a square area counts as portrait.
bool Canvas::landscape() const {
    const Rect r = contentRect();
    return r.width > r.height;
}

// Scales and flips y. With scale 2 and a window 1000 high, (10, 20) becomes (20, 960).
// fromScreen() is the exact inverse, and both must change together.
Vector2 Canvas::toScreen(const Vector2& p) const {
    float s = scaleFactor();
    return {p.x * s, static_cast<float>(Screen::height()) - p.y * s};
}

Vector2 Canvas::fromScreen(const Vector2& px) const {
    float s = scaleFactor();
    return {px.x / s, (static_cast<float>(Screen::height()) - px.y) / s};
}

void CanvasGroup::reflect(TypeBuilder<CanvasGroup>& t) {
    t.field("alpha", &CanvasGroup::alpha)
        .field("interactable", &CanvasGroup::interactable)
        .field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

// The product over the object and all its ancestors: two nested groups at 0.5 give 0.25. Disabled
// groups do not count.
float groupAlpha(const SceneObject& o) {
    float a = 1;
    for (const Transform* t = &o.transform(); t; t = t->parent())
        for (auto* g : t->object().getComponents<CanvasGroup>())
            if (g->enabled()) a *= g->alpha;
    return a;
}

// One enabled group that says no, on the object or anywhere above, decides; a group further down
// cannot turn it back on.
bool groupInteractable(const SceneObject& o) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        for (auto* g : t->object().getComponents<CanvasGroup>())
            if (g->enabled() && !g->interactable) return false;
    return true;
}

bool groupBlocksRaycasts(const SceneObject& o) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        for (auto* g : t->object().getComponents<CanvasGroup>())
            if (g->enabled() && !g->blocksRaycasts) return false;
    return true;
}

// The walk goes on to the top and overwrites earlier finds, so an element in a nested canvas gets
// the outermost one. The result is null when there is none at or above the object.
Canvas* canvasOf(const SceneObject& o) {
    Canvas* found = nullptr;
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (auto* c = t->object().getComponent<Canvas>()) found = c;  // the root canvas lays out
    return found;
}

// ---------------------------------------------------------------------------------------------
// Graphics

static const std::pair<ImageType, const char*> kImageTypes[] = {
    {ImageType::Simple, "simple"}, {ImageType::Filled, "filled"}, {ImageType::Sliced, "sliced"}};
// A new enumerator needs a row in its table, or the span handed out by enumNames lacks a name for
// it.
static const std::pair<ImageLook, const char*> kImageLooks[] = {
    {ImageLook::Auto, "auto"}, {ImageLook::Flat, "flat"}, {ImageLook::Rounded, "rounded"}};
static const std::pair<TextStyle, const char*> kTextStyles[] = {
    {TextStyle::Auto, "auto"}, {TextStyle::Plain, "plain"}, {TextStyle::Title, "title"}};
std::span<const std::pair<ImageLook, const char*>> enumNames(ImageLook) { return kImageLooks; }
std::span<const std::pair<TextStyle, const char*>> enumNames(TextStyle) { return kTextStyles; }
static const std::pair<FillMethod, const char*> kFillMethods[] = {{FillMethod::Horizontal, "horizontal"},
                                                                  {FillMethod::Vertical, "vertical"},
                                                                  {FillMethod::Radial360, "radial360"}};
static const std::pair<TextAlign, const char*> kAligns[] = {
    {TextAlign::UpperLeft, "upperLeft"},   {TextAlign::Upper, "upper"},
    {TextAlign::UpperRight, "upperRight"}, {TextAlign::Left, "left"},
    {TextAlign::Center, "center"},         {TextAlign::Right, "right"},
    {TextAlign::LowerLeft, "lowerLeft"},   {TextAlign::Lower, "lower"},
    {TextAlign::LowerRight, "lowerRight"}};
std::span<const std::pair<ImageType, const char*>> enumNames(ImageType) { return kImageTypes; }
std::span<const std::pair<FillMethod, const char*>> enumNames(FillMethod) { return kFillMethods; }
std::span<const std::pair<TextAlign, const char*>> enumNames(TextAlign) { return kAligns; }

void Image::reflect(TypeBuilder<Image>& t) {
    // The registered names are what reflection sees, and one differs from its member: type is
    // registered as imageType.
    t.field("color", &Image::color)
        .field("raycastTarget", &Image::raycastTarget)
        .field("sprite", &Image::sprite)
        .field("imageType", &Image::type)
        .field("fillMethod", &Image::fillMethod)
        .field("fillAmount", &Image::fillAmount)
        .field("preserveAspect", &Image::preserveAspect)
        .field("sliceBorder", &Image::sliceBorder)
        .field("look", &Image::look);
}

// NaN is replaced first because std::clamp would pass it through: its comparisons with NaN are all
// false.
void Image::setFillAmount(float f) { fillAmount = std::clamp(std::isnan(f) ? 0.0f : f, 0.0f, 1.0f); }

void Text::reflect(TypeBuilder<Text>& t) {
    t.field("color", &Text::color)
        .field("raycastTarget", &Text::raycastTarget)
        .field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment)
        .field("style", &Text::style)
        .field("richText", &Text::richText)
        .field("wrap", &Text::wrap);
}

// The text without its tags. Whatever stands between '<' and the next '>' is a tag; only an exact
// br leaves something behind, a line break. A '<' with no '>' after it stays as text. Example:
// "a<b>c</b><br>d" becomes "ac", a line break, then "d".
std::string Text::plainText() const {
    if (!richText) return text;
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            size_t end = text.find('>', i);
            if (end != std::string::npos) {
                std::string tag = text.substr(i + 1, end - i - 1);
                if (tag == "br") out += '\n';
                i = end + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Controls

void Button::reflect(TypeBuilder<Button>& t) {
    t.field("interactable", &Button::interactable).field("onClick", &Button::onClick);
}

void Button::onPointerClick(const PointerEvent&) { click(); }

// The checks are made here, not in onPointerClick(), so they also hold for clicks made by code.
// anyClick, if set, runs before onClick and only for clicks that pass.
void Button::click() {
    if (!interactable || !isActiveAndEnabled() || !groupInteractable(object())) return;
    if (anyClick) anyClick();
    onClick.invoke();
}

void Slider::reflect(TypeBuilder<Slider>& t) {
    t.field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("value", &Slider::value)
        .field("wholeNumbers", &Slider::wholeNumbers)
        .field("interactable", &Slider::interactable)
        .field("fillRect", &Slider::fillRect)
        .field("handleRect", &Slider::handleRect)
        .field("onValueChanged", &Slider::onValueChanged);
}

// The visuals are refreshed even if the value stays the same, so a call also applies newly
// assigned rects. The event fires only on a change, after the value is stored, so listeners read
// the new one.
void Slider::setValue(float v) {
    if (std::isnan(v)) v = minValue;
    // std::clamp requires its low bound first; sorting the two allows a slider whose minValue is
    // above its maxValue.
    v = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    if (wholeNumbers) v = std::round(v);
    bool changed = v != value;
    value = v;
    applyVisuals();
    // The value travels as text with six decimals: 3 arrives as "3.000000".
    if (changed) onValueChanged.invoke(std::to_string(value));
}

// Also right for a reversed range: from 10 to 0, the value 2.5 gives -7.5 / -10 = 0.75. An empty
// range gives 0 in place of a division by zero.
float Slider::normalizedValue() const {
    return maxValue == minValue ? 0.0f : (value - minValue) / (maxValue - minValue);
}

// Moves anchors only, so the sizes and offsets set on the two rects stay. The fill spans from the
// left edge to n; the handle has both x anchors at n, which leaves its width to its own sizeDelta.
void Slider::applyVisuals() {
    float n = normalizedValue();
    if (auto* f = fillRect.get()) {
        f->anchorMin = {0, 0};
        f->anchorMax = {n, 1};
    }
    if (auto* h = handleRect.get()) {
        h->anchorMin = {n, 0};
        h->anchorMax = {n, 1};
    }
}

void Slider::setFromPointer(const PointerEvent& e) {
    if (!interactable) return;
    auto* rt = getComponent<RectTransform>();
    Canvas* c = canvasOf(object());
    if (!rt || !c) return;
    Rect r = rt->worldRect();
    Vector2 p = c->fromScreen(e.position);
    // Only x counts, and positions past either end give that end, so a drag may leave the slider.
    // Example: rectangle at 100, 200 wide, pointer at 150: n is 0.25, which in a range of 0 to 8
    // sets 2.
    float n = r.width > 0 ? std::clamp((p.x - r.x) / r.width, 0.0f, 1.0f) : 0.0f;
    setValue(minValue + n * (maxValue - minValue));
}

void Slider::onPointerDown(const PointerEvent& e) { setFromPointer(e); }
void Slider::onDrag(const PointerEvent& e) { setFromPointer(e); }

void InputField::reflect(TypeBuilder<InputField>& t) {
    t.field("text", &InputField::text)
        .field("textComponent", &InputField::textComponent)
        .field("placeholder", &InputField::placeholder)
        .field("characterLimit", &InputField::characterLimit)
        .field("interactable", &InputField::interactable)
        .field("onEndEdit", &InputField::onEndEdit)
        .field("onValueChanged", &InputField::onValueChanged);
}

// Stores the text as given; characterLimit applies to typed text only. The display is updated
// before listeners hear of the change.
void InputField::setText(const std::string& t) {
    const bool changed = t != text;
    text = t;
    refresh();
    if (changed) onValueChanged.invoke(text);
}

// Must follow every change of text, as nothing else carries it to the screen. The placeholder
// shows only while the text is empty.
void InputField::refresh() {
    if (auto* tc = textComponent.get()) tc->text = text;
    if (auto* ph = placeholder.get()) ph->object().setActive(text.empty());
}

void InputField::onPointerClick(const PointerEvent&) { focus(); }

void InputField::focus() {
    if (!interactable) return;
    // This comes first so that the field losing focus finishes its edit before this one counts as
    // focused.
    UISystem::focus(this);
    focused_ = true;
}

namespace {
// The length of the well-formed UTF-8 sequence at s[i], or 0 when the bytes there are not one
// (a stray continuation byte, a cut sequence, an overlong or surrogate form).
size_t utf8SequenceAt(const std::string& s, size_t i) {
    // char may be signed, and bytes from 0x80 up would then compare as negative numbers.
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    // The lead byte gives the length. 0xC0 and 0xC1 could only start overlong forms and 0xF5
    // upward lies beyond U+10FFFF, so these give 0, as does a continuation byte.
    size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((b(i + k) & 0xC0) != 0x80) return 0;
    const unsigned char c1 = b(i + 1);
    // After four lead bytes the second byte has a narrower range. E0 80 80 would be an overlong
    // zero, ED A0 80 the surrogate U+D800, and F4 90 80 80 a value above U+10FFFF.
    if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xF0 && c1 < 0x90) ||
        (c == 0xF4 && c1 > 0x8F))
        return 0;
    return n;
}

// Counts every byte that is not a continuation byte, so the two bytes C3 A9 count as one. These
// are code points: a letter followed by a combining accent counts as two.
size_t utf8Characters(const std::string& s) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++count;
    return count;
}
}  // namespace

// The limit counts characters, and text only ever gains whole ones: a field cut inside a character
// would hold bytes that are not text at all.
void InputField::typeText(const std::string& s) {
    // Compared at the end so that listeners get one call for the whole string, and none if nothing
    // was added.
    const std::string before = text;
    size_t count = utf8Characters(text);
    for (size_t i = 0; i < s.size();) {
        const char ch = s[i];
        // A line break finishes the edit and the rest of the string is dropped. The value change
        // is reported before endEdit(), so onValueChanged precedes onEndEdit.
        if (ch == '\n' || ch == '\r') {
            refresh();
            if (text != before) onValueChanged.invoke(text);
            endEdit();
            return;
        }
        const size_t n = utf8SequenceAt(s, i);
        if (n == 0) {
            ++i;  // not text: dropped
            continue;
        }
        // Zero or a negative limit means no limit. Leaving the loop rather than the method lets
        // the characters that did fit be shown and reported.
        if (characterLimit > 0 && count >= static_cast<size_t>(characterLimit)) break;
        text.append(s, i, n);
        ++count;
        i += n;
    }
    refresh();
    if (text != before) onValueChanged.invoke(text);
}

void InputField::backspace() {
    if (text.empty()) return;
    // Drop a whole UTF-8 sequence.
    size_t i = text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    // Example: the bytes 61 C3 A9 start with i at 2, step back to the lead byte at 1, and leave
    // 61.
    text.erase(i);
    refresh();
    onValueChanged.invoke(text);
}

void InputField::endEdit() {
    if (!focused_) return;
    // Cleared before focus(nullptr), which calls endEdit() on this same field again: that inner
    // call then returns at once and onEndEdit fires only once.
    focused_ = false;
    if (UISystem::focused() == this) UISystem::focus(nullptr);
    onEndEdit.invoke(text);
}

// ---------------------------------------------------------------------------------------------
// Routing

namespace {
// Shared by all the static focus calls; get() gives null when no field has focus, so users check
// it.
Ref<InputField> g_focused;

// The draw order, and where the last open modal panel lies in it: its own graphics from
// modalStart to modalEnd, the rest of its canvas up to canvasEnd; later canvases lie above it.
struct DrawOrder {
    std::vector<Graphic*> graphics;
    ModalPanel* modal = nullptr;
    // Half-open index ranges into graphics, meaningful only while modal is set, with modalStart <=
    // modalEnd <= canvasEnd.
    size_t modalStart = 0, modalEnd = 0, canvasEnd = 0;
};

// Depth first, an object's own graphics before its children's, so children are drawn over their
// parent and later siblings over earlier ones. An inactive object hides its whole subtree.
void collect(SceneObject& o, DrawOrder& out) {
    if (!o.activeInHierarchy()) return;
    ModalPanel* m = o.getComponent<ModalPanel>();
    if (m && !m->isActiveAndEnabled()) m = nullptr;
    const size_t start = out.graphics.size();
    // Kept to tell, once the children are done, whether one of them set a panel. Example: a panel
    // that starts at index 4 with one graphic of its own and two in its children covers 4 up to,
    // not including, 7.
    ModalPanel* before = out.modal;
    for (auto* g : o.getComponents<Graphic>())
        if (g->isActiveAndEnabled()) out.graphics.push_back(g);
    for (Transform* t : o.transform().children()) collect(t->object(), out);
    // A panel open inside this one is the top one.
    if (m && out.modal == before) {
        out.modal = m;
        out.modalStart = start;
        out.modalEnd = out.graphics.size();
    }
}

// Starts from enabled root canvases only, since nested ones are reached through their root. The
// stable sort keeps canvases with equal sortingOrder in the order they were found.
DrawOrder order() {
    std::vector<Canvas*> canvases;
    for (Canvas* c : Engine::current().findObjectsOfType<Canvas>())
        if (canvasOf(c->object()) == c && c->isActiveAndEnabled()) canvases.push_back(c);
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    DrawOrder out;
    for (Canvas* c : canvases) {
        ModalPanel* before = out.modal;
        collect(c->object(), out);
        // Set only if this canvas supplied the panel, so a panel in a later canvas replaces one
        // from an earlier canvas along with its bounds.
        if (out.modal != before) out.canvasEnd = out.graphics.size();
    }
    return out;
}
}  // namespace

std::vector<Graphic*> UISystem::drawOrder() { return order().graphics; }

ModalPanel* UISystem::openModal() { return order().modal; }

// Gives the type declared in the header its content without the header having to know DrawOrder.
struct HitTester::Order : DrawOrder {};
// The order is gathered once and holds plain pointers, so a tester is valid only until the scene's
// objects change.
HitTester::HitTester() : order_(std::make_unique<Order>(Order{order()})) {}
// Defined here because destroying the unique_ptr needs the complete Order type.
HitTester::~HitTester() = default;
ModalPanel* HitTester::modal() const { return order_->modal; }

Graphic* UISystem::hitTest(const Vector2& px) { return HitTester().hit(px); }

Graphic* HitTester::hit(const Vector2& px) const {
    if (px.x < 0 || px.y < 0 || px.x >= static_cast<float>(Screen::width()) ||
        px.y >= static_cast<float>(Screen::height()))
        return nullptr;
    const DrawOrder& o = *order_;
    // Runs from the topmost graphic down. Example with 10 graphics, a panel at 3 to 6 and
    // canvasEnd 8: 9 and 8 are tested, 7 and 6 skipped, 5 to 3 tested, and at 2 the search ends
    // with null.
    for (size_t i = o.graphics.size(); i-- > 0;) {
        if (o.modal && i < o.canvasEnd) {
            // Nothing beneath an open modal panel takes the press, nor does anything else of its
            // screen drawn after it.
            if (i < o.modalStart) return nullptr;
            if (i >= o.modalEnd) continue;
        }
        Graphic* g = o.graphics[i];
        // Such a graphic is transparent to presses: the search goes on to what lies beneath it.
        if (!g->raycastTarget || !groupBlocksRaycasts(g->object())) continue;
        auto* rt = g->getComponent<RectTransform>();
        Canvas* c = canvasOf(g->object());
        if (!rt || !c) continue;
        // The pixel is converted for each graphic's own canvas, because canvases can differ in
        // scale.
        if (rt->worldRect().contains(c->fromScreen(px))) return g;
    }
    return nullptr;
}

// Position is not considered: an element outside the window or covered by another still counts as
// visible.
bool UISystem::isVisibleUI(const SceneObject& o) {
    return o.activeInHierarchy() && o.getComponent<RectTransform>() && canvasOf(o) && groupAlpha(o) > 0.0f;
}

// Uses the scaled rectangle. On false, out is left untouched.
bool UISystem::screenCenterOf(const SceneObject& o, Vector2& out) {
    auto* rt = o.getComponent<RectTransform>();
    Canvas* c = canvasOf(o);
    if (!rt || !c) return false;
    out = c->toScreen(rt->worldRect().center());
    return true;
}

void UISystem::typeText(const std::string& s) {
    if (auto* f = g_focused.get()) f->typeText(s);
}
void UISystem::focus(InputField* f) {
    InputField* old = g_focused.get();
    // Replaced before the old field ends its edit: endEdit() clears the focus if it still points
    // to that field, which would undo the new one.
    g_focused = Ref<InputField>(f);
    if (old && old != f) old->endEdit();
}
InputField* UISystem::focused() { return g_focused.get(); }

// Takes the first enabled handler on the graphic's object, then tries each ancestor, which is how
// a press on a label reaches the button around it.
static Component* handlerFor(Graphic* g) {
    for (Transform* t = &g->transform(); t; t = t->parent()) {
        for (auto& c : t->object().components())
            if (c->isActiveAndEnabled() && dynamic_cast<PointerHandler*>(c.get())) return c.get();
    }
    return nullptr;
}

Component* UISystem::handlerAt(const Vector2& px) { return HitTester().handler(px); }

Component* HitTester::handler(const Vector2& px) const {
    Graphic* g = hit(px);
    return g ? handlerFor(g) : nullptr;
}

void UISystem::route(const PointerInput& p) {
    PointerEvent e;
    e.pointerId = p.id;
    e.position = p.position;
    if (p.kind == PointerInput::Kind::Down) {
        Graphic* hit = hitTest(p.position);
        Component* h = hit ? handlerFor(hit) : nullptr;
        // A press anywhere but on the focused field ends its edit, even a press on nothing, and
        // before the new handler is told.
        if (InputField* f = g_focused.get(); f && static_cast<Component*>(f) != h) f->endEdit();
        if (!h) return;
        // Only presses with a handler are recorded, so later moves and the release of any other
        // press find no entry and are ignored.
        presses_[p.id] = {Ref<Component>(h), p.position, p.position};
        e.pressPosition = p.position;
        if (Canvas* c = canvasOf(h->object())) e.canvasPosition = c->fromScreen(p.position);
        // The cast needs no check, as handlerFor() returns only components that implement
        // PointerHandler.
        Engine::safeCall(*h, "onPointerDown", [&] { dynamic_cast<PointerHandler*>(h)->onPointerDown(e); });
        return;
    }
    auto it = presses_.find(p.id);
    if (it == presses_.end()) return;
    // A copy, because the entry is changed or erased below while these values are still in use.
    Press press = it->second;
    e.pressPosition = press.pressPosition;
    // Movement since the last event in window pixels: from (100, 200) to (110, 190) is (10, -10),
    // upward on screen.
    e.delta = p.position - press.last;
    Component* h = press.handler.get();
    if (p.kind == PointerInput::Kind::Move) {
        it->second.last = p.position;
        if (!h) return;
        if (Canvas* c = canvasOf(h->object())) e.canvasPosition = c->fromScreen(p.position);
        Engine::safeCall(*h, "onDrag", [&] { dynamic_cast<PointerHandler*>(h)->onDrag(e); });
        return;
    }
    // The press is over even if its handler no longer exists, so the id is free for the next one.
    presses_.erase(it);
    if (!h) return;
    if (Canvas* c = canvasOf(h->object())) e.canvasPosition = c->fromScreen(p.position);
    Engine::safeCall(*h, "onPointerUp", [&] { dynamic_cast<PointerHandler*>(h)->onPointerUp(e); });
    // A release over the pressed element is a click.
    Graphic* hit = hitTest(p.position);
    // Tested afresh after onPointerUp, which may have closed or removed things. Handlers are
    // compared, not graphics, so pressing a button's icon and releasing over its label is a click.
    if (h->alive() && hit && handlerFor(hit) == h)
        Engine::safeCall(*h, "onPointerClick", [&] { dynamic_cast<PointerHandler*>(h)->onPointerClick(e); });
}

// Pointers go before keys, so a click that moves the focus decides which field gets this frame's
// Return or Backspace.
void UISystem::beginFrame() {
    auto events = Input::framePointers();
    for (auto& p : events) route(p);
    if (Input::getKeyDown(Key::Return))
        if (auto* f = g_focused.get()) f->endEdit();
    if (Input::getKeyDown(Key::Backspace))
        if (auto* f = g_focused.get()) f->backspace();
}

void ModalPanel::reflect(TypeBuilder<ModalPanel>& t) { t.field("closeButton", &ModalPanel::closeButton); }

void ObjectSwitch::reflect(TypeBuilder<ObjectSwitch>& t) {
    t.field("target", &ObjectSwitch::target)
        .method("Show", &ObjectSwitch::Show)
        .method("Hide", &ObjectSwitch::Hide)
        .method("Toggle", &ObjectSwitch::Toggle);
}
void ObjectSwitch::Show() {
    if (target) target->setActive(true);
}
void ObjectSwitch::Hide() {
    if (target) target->setActive(false);
}
void ObjectSwitch::Toggle() {
    // Flips the object's own flag, so it also works while an inactive parent hides the object.
    if (target) target->setActive(!target->activeSelf());
}

// A new component type needs a line here in addition to its reflect().
void registerUITypes() {
    auto& r = TypeRegistry::instance();
    r.add<RectTransform>();
    r.add<Canvas>();
    r.add<CanvasGroup>();
    r.add<Image>();
    r.add<Text>();
    r.add<Button>();
    r.add<Slider>();
    r.add<InputField>();
    r.add<ObjectSwitch>();
    r.add<ModalPanel>();
}

}  // namespace rut
