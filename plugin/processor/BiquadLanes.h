#pragma once

#include "Biquad.h"
#include "Lanes.h"

/** Sets lane `lane` of v to value. */
inline Lanes withLane (Lanes v, int lane, float value) noexcept
{
    alignas (16) float values[4];
    v.store (values);
    values[lane] = value;
    return Lanes::load (values);
}

/** Up to four biquads side by side, one per lane, with the operations of Biquad::process in
    every lane; a lane without a filter passes its input through. */
struct BiquadLanes
{
    void set (int lane, const Biquad& f) noexcept
    {
        b0 = withLane (b0, lane, f.b0);
        b1 = withLane (b1, lane, f.b1);
        b2 = withLane (b2, lane, f.b2);
        a1 = withLane (a1, lane, f.a1);
        a2 = withLane (a2, lane, f.a2);
    }

    void setStates (int lane, const Biquad& f) noexcept
    {
        s1 = withLane (s1, lane, f.s1);
        s2 = withLane (s2, lane, f.s2);
    }

    void getStates (int lane, Biquad& f) const noexcept
    {
        alignas (16) float values[4];
        s1.store (values);
        f.s1 = values[lane];
        s2.store (values);
        f.s2 = values[lane];
    }

    Lanes process (Lanes x) noexcept
    {
        const Lanes y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    Lanes b0 { 1.0f }, b1 { 0.0f }, b2 { 0.0f }, a1 { 0.0f }, a2 { 0.0f };
    Lanes s1 { 0.0f }, s2 { 0.0f };
};
