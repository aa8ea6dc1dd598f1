#pragma once

#include "processor/filters/Biquad.h"
#include "processor/vector/Lanes.h"

/** Up to four biquads side by side, one per lane, with the operations of Biquad::process in
    every lane; a lane without a filter passes its input through. */
struct BiquadLanes
{
    void set (int lane, const Biquad& f) noexcept
    {
        b0 = b0.with (lane, f.b0);
        b1 = b1.with (lane, f.b1);
        b2 = b2.with (lane, f.b2);
        a1 = a1.with (lane, f.a1);
        a2 = a2.with (lane, f.a2);
    }

    void setStates (int lane, const Biquad& f) noexcept
    {
        s1 = s1.with (lane, f.s1);
        s2 = s2.with (lane, f.s2);
    }

    void getStates (int lane, Biquad& f) const noexcept
    {
        f.s1 = s1[lane];
        f.s2 = s2[lane];
    }

    Lanes process (Lanes x) noexcept { return biquadStep (*this, x); }

    Lanes b0 { 1.0f }, b1 { 0.0f }, b2 { 0.0f }, a1 { 0.0f }, a2 { 0.0f };
    Lanes s1 { 0.0f }, s2 { 0.0f };
};
