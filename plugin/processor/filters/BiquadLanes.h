#pragma once

#include "processor/filters/Biquad.h"
#include "processor/vector/Lanes.h"

/** Biquads side by side, one per lane of Values (Lanes, or FloatOctet in the wide kernels),
    with the operations of Biquad::process in every lane; a lane without a filter passes its
    input through. */
template <typename Values>
struct BiquadLanesOf
{
    /** Takes the coefficients of one biquad per lane, lane k's from filterOf (k); the states
        stay. */
    template <typename FilterOf>
    void loadCoefficients (FilterOf&& filterOf) noexcept
    {
        alignas (32) float values[5][Values::size];

        for (int k = 0; k < Values::size; ++k)
        {
            const Biquad& f = filterOf (k);
            values[0][k] = f.b0;
            values[1][k] = f.b1;
            values[2][k] = f.b2;
            values[3][k] = f.a1;
            values[4][k] = f.a2;
        }

        b0 = Values::load (values[0]);
        b1 = Values::load (values[1]);
        b2 = Values::load (values[2]);
        a1 = Values::load (values[3]);
        a2 = Values::load (values[4]);
    }

    /** Takes the coefficients and states of one biquad per lane, lane k's from filterOf (k). */
    template <typename FilterOf>
    void load (FilterOf&& filterOf) noexcept
    {
        loadCoefficients (filterOf);

        alignas (32) float states[2][Values::size];

        for (int k = 0; k < Values::size; ++k)
        {
            const Biquad& f = filterOf (k);
            states[0][k] = f.s1;
            states[1][k] = f.s2;
        }

        s1 = Values::load (states[0]);
        s2 = Values::load (states[1]);
    }

    /** Hands each lane's states back to its biquad, filterOf (k). */
    template <typename FilterOf>
    void storeStates (FilterOf&& filterOf) const noexcept
    {
        alignas (32) float states[2][Values::size];
        s1.store (states[0]);
        s2.store (states[1]);

        for (int k = 0; k < Values::size; ++k)
        {
            Biquad& f = filterOf (k);
            f.s1 = states[0][k];
            f.s2 = states[1][k];
        }
    }

    Values process (Values x) noexcept { return biquadStep (*this, x); }

    Values b0 { 1.0f }, b1 { 0.0f }, b2 { 0.0f }, a1 { 0.0f }, a2 { 0.0f };
    Values s1 { 0.0f }, s2 { 0.0f };
};

using BiquadLanes = BiquadLanesOf<Lanes>;
