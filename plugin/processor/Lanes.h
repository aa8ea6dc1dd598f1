#pragma once

#include <emmintrin.h>

/** Four floats side by side in an SSE register. Each operator is the single IEEE operation of
    its scalar counterpart in every lane, so an expression written as for a float gives the
    float's result lane by lane. */
struct Lanes
{
    Lanes() noexcept = default;
    Lanes (__m128 values) noexcept : v (values) {}
    Lanes (float value) noexcept : v (_mm_set1_ps (value)) {}

    static Lanes load (const float* values) noexcept { return _mm_loadu_ps (values); }
    void store (float* values) const noexcept { _mm_storeu_ps (values, v); }

    __m128 v;
};

inline Lanes operator+ (Lanes a, Lanes b) noexcept { return _mm_add_ps (a.v, b.v); }
inline Lanes operator- (Lanes a, Lanes b) noexcept { return _mm_sub_ps (a.v, b.v); }
inline Lanes operator* (Lanes a, Lanes b) noexcept { return _mm_mul_ps (a.v, b.v); }
inline Lanes operator/ (Lanes a, Lanes b) noexcept { return _mm_div_ps (a.v, b.v); }

/** std::clamp lane by lane; like it, a NaN passes through. */
inline Lanes clampSample (Lanes x, float low, float high) noexcept
{
    return _mm_min_ps (_mm_set1_ps (high), _mm_max_ps (_mm_set1_ps (low), x.v));
}

/** softClip lane by lane. */
inline Lanes softClip (Lanes x) noexcept
{
    const Lanes c = clampSample (x, -3.0f, 3.0f);
    const Lanes y = c * (c * c + 27.0f) / (9.0f * c * c + 27.0f);
    return clampSample (y, -1.0f, 1.0f);
}

/** Two doubles side by side, with the same promise as Lanes. */
struct DoubleLanes
{
    DoubleLanes (__m128d values) noexcept : v (values) {}
    DoubleLanes (double value) noexcept : v (_mm_set1_pd (value)) {}

    static DoubleLanes load (const double* values) noexcept { return _mm_loadu_pd (values); }
    void store (double* values) const noexcept { _mm_storeu_pd (values, v); }

    __m128d v;
};

inline DoubleLanes operator+ (DoubleLanes a, DoubleLanes b) noexcept { return _mm_add_pd (a.v, b.v); }
inline DoubleLanes operator- (DoubleLanes a, DoubleLanes b) noexcept { return _mm_sub_pd (a.v, b.v); }
inline DoubleLanes operator* (DoubleLanes a, DoubleLanes b) noexcept { return _mm_mul_pd (a.v, b.v); }
inline DoubleLanes operator/ (DoubleLanes a, DoubleLanes b) noexcept { return _mm_div_pd (a.v, b.v); }
