/*
 * Turns control points into a cached table of world-space cubic segments, samples and running
 * distances, and answers lengths, places by percent and nearest places from it. Setters raise a
 * version number, and cache() rebuilds the table when that or a local spline's placement has
 * changed. Evaluation goes from percent to distance to curve param; projection goes from a world
 * point to param and back to percent. The private helpers read the table without refreshing it, so
 * a public query calls cache() first.
 */
#include "platform/spline/SplineComputer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/data/Reflect.h"
#include "platform/scene/Transform.h"

namespace rut {

namespace {

const std::pair<SplineSpace, const char*> kSpaceNames[] = {{SplineSpace::World, "world"},
                                                           {SplineSpace::Local, "local"}};

constexpr float kTiny = 1e-6f;

Vector3 upAcross(const Vector3& forward, const Vector3& reference) {
    Vector3 up = Vector3::projectOnPlane(reference, forward).normalized();
    if (up.sqrMagnitude() > 0) return up;
    // Running along the reference up itself: any square direction will do.
    const Vector3 other = std::fabs(forward.z) < 0.9f ? Vector3::forward() : Vector3::right();
    // The axis chosen can't be parallel too: with a unit forward of z 0.95, x is at most about
    // 0.31.
    return Vector3::projectOnPlane(other, forward).normalized();
}

}  // namespace

std::span<const std::pair<SplineSpace, const char*>> enumNames(SplineSpace) { return kSpaceNames; }

void SplineComputer::reflect(TypeBuilder<SplineComputer>& t) {
    t.field("points", &SplineComputer::points_)
        .field("closed", &SplineComputer::closed_)
        .field("space", &SplineComputer::space_)
        .field("samplesPerSegment", &SplineComputer::samplesPerSegment_);
}

void SplineComputer::setPoints(std::vector<Vector3> points) {
    points_ = std::move(points);
    touch();
}

void SplineComputer::setPoint(int index, const Vector3& p) {
    if (index < 0 || index >= pointCount()) return;
    points_[static_cast<size_t>(index)] = p;
    touch();
}

void SplineComputer::setClosed(bool closed) {
    closed_ = closed;
    touch();
}

void SplineComputer::setSpace(SplineSpace space) {
    space_ = space;
    touch();
}

void SplineComputer::setSamplesPerSegment(int samples) {
    samplesPerSegment_ = std::clamp(samples, 1, 1000);
    touch();
}

// Needs at least one segment, since size() - 1 would wrap on an empty list. With three segments,
// param 2.25 gives segment 2 at u 0.25, and the end param 3 is held to segment 2 at u 1.
const SplineComputer::Segment& SplineComputer::Cache::segmentAt(float param, float& u) const {
    const size_t seg = std::min(static_cast<size_t>(std::max(0.0f, param)), segments.size() - 1);
    u = Mathf::clamp01(param - static_cast<float>(seg));
    return segments[seg];
}

Vector3 SplineComputer::Cache::positionAt(float param) const {
    float u = 0;
    return segmentAt(param, u).at(u);
}

Vector3 SplineComputer::Cache::slopeAt(float param) const {
    float u = 0;
    return segmentAt(param, u).slope(u);
}

const SplineComputer::Cache& SplineComputer::cache() const {
    // A world spline keeps placement 0, so moving its object doesn't rebuild the table; a local
    // one rebuilds when the stamp changes, because its samples are stored in world space.
    const uint64_t placement = space_ == SplineSpace::Local ? transform().hierarchyChangeStamp() : 0;
    if (!cache_.built || cache_.version != version_ || cache_.placement != placement) {
        cache_.placement = placement;
        rebuild();
    }
    return cache_;
}

void SplineComputer::rebuild() const {
    Cache& c = cache_;
    c.built = true;
    c.loop = false;
    c.version = version_;
    c.segments.clear();
    c.params.clear();
    c.distances.clear();
    c.positions.clear();
    c.boxes.clear();
    const bool local = space_ == SplineSpace::Local;
    // Set before the early returns below, because sampleAt() needs it even when there are no
    // segments.
    c.referenceUp = local ? transform().up() : Vector3::up();

    // Built in world space, so lengths and nearest points are true ones even under a scaled parent.
    std::vector<Vector3> w = points_;
    if (local)
        for (Vector3& p : w) p = transform().transformPoint(p);
    const size_t n = w.size();
    if (n == 0) return;
    if (n == 1) {
        c.params.push_back(0);
        c.distances.push_back(0);
        c.positions.push_back(w[0]);
        return;
    }
    c.loop = closed_ && n >= 3;
    const bool loop = c.loop;
    const size_t count = loop ? n : n - 1;
    for (size_t i = 0; i < count; ++i) {
        const Vector3 p1 = w[i], p2 = w[(i + 1) % n];
        // Open ends continue straight, so a spline of points on a line stays that line.
        Vector3 p0 = loop || i > 0 ? w[(i + n - 1) % n] : p1 * 2 - p2;
        Vector3 p3 = loop || i + 2 < n ? w[(i + 2) % n] : p2 * 2 - p1;
        const float d12 = std::sqrt(Vector3::distance(p1, p2));
        // Coinciding points get a constant segment, which avoids dividing by a zero spacing and
        // keeps segment i starting at point i.
        if (d12 < kTiny) {
            c.segments.push_back({Vector3::zero(), Vector3::zero(), Vector3::zero(), p1});
            continue;
        }
        // A neighbour lying on the segment's end would make d01 or d23 zero, and the slopes below
        // divide by them, so a mirrored point takes its place.
        if (Vector3::distance(p0, p1) < kTiny) p0 = p1 * 2 - p2;
        if (Vector3::distance(p2, p3) < kTiny) p3 = p2 * 2 - p1;
        // Knot spacing is the square root of the chord length (the centripetal form); the segment
        // is then a cubic Hermite with these end slopes.
        const float d01 = std::sqrt(Vector3::distance(p0, p1));
        const float d23 = std::sqrt(Vector3::distance(p2, p3));
        // Slopes are per unit of u, hence the factor d12. With p0, p1, p2 at 0, 4, 5 on a line,
        // d01 is 2 and d12 is 1, so m1 is 1 + (4/2 - 5/3), about 1.33.
        const Vector3 m1 = (p2 - p1) + ((p1 - p0) / d01 - (p2 - p0) / (d01 + d12)) * d12;
        const Vector3 m2 = (p2 - p1) + ((p3 - p2) / d23 - (p3 - p1) / (d12 + d23)) * d12;
        c.segments.push_back({(p1 - p2) * 2 + m1 + m2, (p2 - p1) * 3 - m1 * 2 - m2, m1, p1});
    }
    const int per = std::clamp(static_cast<int>(samplesPerSegment_), 1, 1000);  // data is not clamped
    // u 1 is left out because the next segment's u 0 is the same place; the final sample follows
    // the loop. Two segments at 4 samples give params 0 to 1.75, then 2: nine samples.
    for (size_t s = 0; s < count; ++s) {
        for (int j = 0; j < per; ++j) {
            const float u = static_cast<float>(j) / static_cast<float>(per);
            c.params.push_back(static_cast<float>(s) + u);
            c.positions.push_back(c.segments[s].at(u));
        }
    }
    c.params.push_back(static_cast<float>(count));
    c.positions.push_back(w[count % n]);
    c.distances.resize(c.positions.size());
    c.distances[0] = 0;
    for (size_t i = 1; i < c.positions.size(); ++i)
        c.distances[i] = c.distances[i - 1] + Vector3::distance(c.positions[i - 1], c.positions[i]);
    buildBoxes(c, 0, static_cast<uint32_t>(c.positions.size() - 1));
}

// Boxes samples first to last, both included, and halves runs of more than eight chords. The
// halves share sample mid, where chord mid - 1 ends and chord mid starts. Twenty chords split into
// tens, then fives: seven boxes.
uint32_t SplineComputer::buildBoxes(Cache& c, uint32_t first, uint32_t last) {
    constexpr uint32_t kLeafChords = 8;
    const auto index = static_cast<uint32_t>(c.boxes.size());
    c.boxes.push_back({});
    Vector3 lo = c.positions[first], hi = lo;
    float extent = 0;
    for (uint32_t i = first; i <= last; ++i) {
        const Vector3 p = c.positions[i];
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        extent = std::max({extent, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    }
    // A chord's nearest point is worked out in floats and may land a rounding outside its ends' box.
    const float pad = 1e-5f * (1 + extent);
    Cache::ChordBox box{lo - Vector3(pad, pad, pad), hi + Vector3(pad, pad, pad), first, last, 0, 0};
    if (last - first > kLeafChords) {
        const uint32_t mid = first + (last - first) / 2;
        box.left = buildBoxes(c, first, mid);
        box.right = buildBoxes(c, mid, last);
    }
    // Written by index after the recursion, since the children's push_back may move the array and
    // break a reference held across it.
    c.boxes[index] = box;
    return index;
}

float SplineComputer::length() const {
    const Cache& c = cache();
    return c.distances.empty() ? 0.0f : c.distances.back();
}

// Within one sample interval the curve's speed changes a little; measuring the chord from the
// interval's start, rather than assuming even speed, keeps equal percent steps equally long.
float SplineComputer::paramAtDistance(float distance) const {
    const Cache& c = cache_;
    // Finds the first sample beyond the distance, so i is the last one at or before it; of samples
    // at equal distances the last is taken, which skips zero-length chords.
    const auto it = std::upper_bound(c.distances.begin(), c.distances.end(), distance);
    if (it == c.distances.begin()) return c.params.front();
    if (it == c.distances.end()) return c.params.back();
    const size_t i = static_cast<size_t>(it - c.distances.begin()) - 1;
    const float want = distance - c.distances[i], span = c.distances[i + 1] - c.distances[i];
    const float lo = c.params[i], hi = c.params[i + 1];
    if (span <= 0) return lo;
    // Starting guess by proportion: 0.5 into a span of 2 between params 1.25 and 1.5 gives 1.3125.
    // The loop then applies Newton steps to the straight distance from sample i.
    float u = lo + (hi - lo) * (want / span);
    for (int k = 0; k < 4; ++k) {
        const Vector3 off = c.positionAt(u) - c.positions[i];
        const float d = off.magnitude();
        const Vector3 slope = c.slopeAt(u);
        // How fast the straight distance grows with u. At the sample itself that direction is
        // undefined, so the curve's speed is used; a rate near zero or below ends the search.
        const float rate = d > kTiny ? Vector3::dot(off, slope) / d : slope.magnitude();
        if (rate <= kTiny) break;
        u = std::clamp(u + (want - d) / rate, lo, hi);
    }
    return u;
}

// Inverse of paramAtDistance(), with the same straight measure from the interval's start, capped
// at the next sample's distance. The end param falls in the last interval, as no interval starts
// at the last sample.
float SplineComputer::distanceAtParam(float param) const {
    const Cache& c = cache_;
    if (c.params.size() < 2) return 0;
    const auto it = std::upper_bound(c.params.begin(), c.params.end(), param);
    const size_t i = std::min(static_cast<size_t>(std::max<std::ptrdiff_t>(it - c.params.begin(), 1)) - 1,
                              c.params.size() - 2);
    const float chord = Vector3::distance(c.positionAt(param), c.positions[i]);
    return std::min(c.distances[i] + chord, c.distances[i + 1]);
}

SplineSample SplineComputer::sampleAt(float param, float percent) const {
    const Cache& c = cache_;
    SplineSample s;
    s.percent = percent;
    if (c.segments.empty()) {
        s.position = c.positions.empty() ? transform().position() : c.positions[0];
        s.up = upAcross(s.forward, c.referenceUp);
        return s;
    }
    float u = 0;
    const Segment& g = c.segmentAt(param, u);
    s.position = g.at(u);
    Vector3 dir = g.slope(u).normalized();
    // A zero slope (a repeated point) still has a direction along the chord around it.
    if (dir.sqrMagnitude() == 0)
        dir = (g.at(std::min(1.0f, u + 1e-3f)) - g.at(std::max(0.0f, u - 1e-3f))).normalized();
    if (dir.sqrMagnitude() > 0) s.forward = dir;
    s.up = upAcross(s.forward, c.referenceUp);
    return s;
}

SplineSample SplineComputer::evaluate(float percent) const {
    const Cache& c = cache();
    // Goes by loop, not closed_, so a closed spline of two points clamps. On a loop 1.25 becomes
    // 0.25.
    const float p = c.loop ? Mathf::repeat(percent, 1.0f) : Mathf::clamp01(percent);
    const float total = c.distances.empty() ? 0.0f : c.distances.back();
    return sampleAt(paramAtDistance(p * total), p);
}

SplineSample SplineComputer::projectSample(const Vector3& worldPoint) const {
    const Cache& c = cache();
    if (c.segments.empty()) return sampleAt(0, 0);
    // Nearest chord of the sample table, then the nearest place on the curve around it. The boxes
    // are read nearest first, and one farther than the best chord so far is passed over; of chords
    // equally near, the first along the curve counts, as a scan from the start would find.
    size_t best = 0;
    float bestParam = 0, bestDist = std::numeric_limits<float>::infinity();
    const auto boxDistance = [&](const Cache::ChordBox& b) {
        const float dx = std::max({b.lo.x - worldPoint.x, 0.0f, worldPoint.x - b.hi.x});
        const float dy = std::max({b.lo.y - worldPoint.y, 0.0f, worldPoint.y - b.hi.y});
        const float dz = std::max({b.lo.z - worldPoint.z, 0.0f, worldPoint.z - b.hi.z});
        return dx * dx + dy * dy + dz * dz;
    };
    // Each visit takes one entry and adds at most two, so the stack grows by one per tree level,
    // and halving a 32-bit count keeps the levels well under 64.
    uint32_t stack[64];
    int top = 0;
    if (!c.boxes.empty()) stack[top++] = 0;
    while (top > 0) {
        const Cache::ChordBox& b = c.boxes[stack[--top]];
        // Strictly farther only: a box at the same distance may hold an earlier chord that wins
        // the tie.
        if (boxDistance(b) > bestDist) continue;
        // Box 0 is the root and nobody's child, so a left of 0 marks a leaf.
        if (b.left == 0) {
            for (size_t i = b.first; i < b.last; ++i) {
                const Vector3 a = c.positions[i], ab = c.positions[i + 1] - a;
                const float len2 = Vector3::dot(ab, ab);
                const float f = len2 > 0 ? Mathf::clamp01(Vector3::dot(worldPoint - a, ab) / len2) : 0.0f;
                const float d = (a + ab * f - worldPoint).sqrMagnitude();
                if (d < bestDist || (d == bestDist && i < best)) {
                    bestDist = d;
                    best = i;
                    bestParam = c.params[i] + (c.params[i + 1] - c.params[i]) * f;
                }
            }
            continue;
        }
        // The nearer child is read first, so the farther one is more often passed over.
        const bool leftNearer = boxDistance(c.boxes[b.left]) <= boxDistance(c.boxes[b.right]);
        stack[top++] = leftNearer ? b.right : b.left;
        stack[top++] = leftNearer ? b.left : b.right;
    }
    const auto distTo = [&](float param) { return (c.positionAt(param) - worldPoint).sqrMagnitude(); };
    // The curve's nearest place may lie just past the chord's ends, so the window takes in one
    // chord on either side: best 5 searches samples 4 to 7.
    float lo = c.params[best == 0 ? 0 : best - 1];
    float hi = c.params[std::min(best + 2, c.params.size() - 1)];
    // Golden-section search: this ratio lets one probe carry over, so each round costs one new
    // evaluation. Thirty-two rounds shrink the window to about 2e-7 of its width.
    constexpr float kGolden = 0.618034f;
    float x1 = hi - (hi - lo) * kGolden, x2 = lo + (hi - lo) * kGolden;
    float f1 = distTo(x1), f2 = distTo(x2);
    for (int i = 0; i < 32; ++i) {
        if (f1 < f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - (hi - lo) * kGolden;
            f1 = distTo(x1);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + (hi - lo) * kGolden;
            f2 = distTo(x2);
        }
    }
    // The chord's own answer is exact at the ends of the spline, where the search only closes in.
    float param = bestParam;
    const float refined = (lo + hi) * 0.5f;
    if (distTo(refined) < distTo(bestParam)) param = refined;

    const float total = c.distances.back();
    float percent = total > 0 ? distanceAtParam(param) / total : 0.0f;
    // The end of a loop is its start, so only the percent is reset; the position at param is the
    // same place.
    if (c.loop && percent >= 1.0f) percent = 0;
    return sampleAt(param, percent);
}

}  // namespace rut
