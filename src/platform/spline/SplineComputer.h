#pragma once
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platform/core/Vector3.h"
#include "platform/scene/Component.h"

namespace rut {

// Where the control points live: the world, or the spline object's own space (they move, turn
// and scale with it).
enum class SplineSpace { World, Local };
std::span<const std::pair<SplineSpace, const char*>> enumNames(SplineSpace);

// A place on a spline. Positions and directions are in world space.
struct SplineSample {
    Vector3 position;
    Vector3 forward = Vector3::forward();  // unit, the way percent grows
    Vector3 up = Vector3::up();            // unit, square to forward, as near the reference up as it can be
    float percent = 0;
};

// A smooth path through control points: a centripetal Catmull-Rom curve, which passes through
// every point and neither loops nor cusps between unevenly spaced ones. Open splines run from
// the first point to the last; closed ones (three points or more) go on back to the first.
//
// Percent is the fraction of the length, 0 at the start and 1 at the end, so equal steps in
// percent are equal distances along the path. Lengths and percents come from a table of
// `samplesPerSegment` samples a segment (more: closer to the true curve, slower projection);
// positions are always exactly on the curve. The reference up is the world's up, or the
// object's for a local spline. With no points every place is the object's position.
//
// Data fields: points (a list of [x, y, z]), closed, space ("world" or "local"), samplesPerSegment.
class SplineComputer : public Component {
    RUT_COMPONENT(SplineComputer)
public:
    const std::vector<Vector3>& points() const { return points_; }
    void setPoints(std::vector<Vector3> points);
    void setPoint(int index, const Vector3& p);
    int pointCount() const { return static_cast<int>(points_.size()); }
    bool closed() const { return closed_; }
    void setClosed(bool closed);
    SplineSpace space() const { return space_; }
    void setSpace(SplineSpace space);
    int samplesPerSegment() const { return samplesPerSegment_; }
    void setSamplesPerSegment(int samples);

    // The place at `percent`, clamped to 0..1 (wrapped on a closed spline).
    SplineSample evaluate(float percent) const;
    Vector3 evaluatePosition(float percent) const { return evaluate(percent).position; }
    float length() const;
    // The percent of the place nearest `worldPoint` (in [0, 1) on a closed spline).
    float project(const Vector3& worldPoint) const { return projectSample(worldPoint).percent; }
    SplineSample projectSample(const Vector3& worldPoint) const;

private:
    struct Segment {
        Vector3 a, b, c, d;  // p(u) = a u^3 + b u^2 + c u + d for u in 0..1
        Vector3 at(float u) const { return ((a * u + b) * u + c) * u + d; }
        Vector3 slope(float u) const { return (a * (3 * u) + b * 2) * u + c; }
    };
    struct Cache {
        std::vector<Segment> segments;
        std::vector<float> params;     // segment index + u of each sample
        std::vector<float> distances;  // along the curve to each sample
        std::vector<Vector3> positions;
        // Boxes around runs of chords (sample i to i + 1), a binary tree with the root first, so a
        // projection reads the few chords near the point rather than the whole course.
        struct ChordBox {
            Vector3 lo, hi;
            uint32_t first = 0, last = 0;  // chords [first, last)
            uint32_t left = 0, right = 0;  // children; none (0) for a leaf
        };
        std::vector<ChordBox> boxes;
        Vector3 referenceUp = Vector3::up();

        // A param is a segment index plus the place within that segment.
        const Segment& segmentAt(float param, float& u) const;
        Vector3 positionAt(float param) const;
        Vector3 slopeAt(float param) const;
        uint64_t version = 0;
        uint64_t placement = 0;
        bool built = false;
        bool loop = false;  // closed, with enough points to close
    };

    const Cache& cache() const;
    void rebuild() const;
    static uint32_t buildBoxes(Cache& c, uint32_t first, uint32_t last);
    SplineSample sampleAt(float param, float percent) const;
    float paramAtDistance(float distance) const;
    float distanceAtParam(float param) const;
    void touch() { ++version_; }

    std::vector<Vector3> points_;
    bool closed_ = false;
    SplineSpace space_ = SplineSpace::World;
    int32_t samplesPerSegment_ = 16;
    uint64_t version_ = 0;
    mutable Cache cache_;
};

// Registers the spline component types (SplineComputer, SplineProjector) for data files.
void registerSplineTypes();

}  // namespace rut
