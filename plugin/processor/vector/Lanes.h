#pragma once

#include <cstdint>

#include <emmintrin.h>
#include <immintrin.h>

#include "processor/vector/SoftClip.h"

// The only home of the vector intrinsics: value types whose operators are the scalar
// operations lane by lane, so that a per-sample step written as a template runs on a float
// (or a double, or a uint32_t) for one voice or deck, and on these for four side by side, or
// eight in the wide kernels (WideKernels.h).

struct BitLanes;

/** Four floats side by side in an SSE register. Each operator is the single IEEE operation of
    its scalar counterpart in every lane, so an expression written as for a float gives the
    float's result lane by lane. */
struct Lanes
{
    static constexpr int size = 4;
    using Bits = BitLanes; // four xorshift states, one per lane

    Lanes() noexcept = default;
    Lanes (__m128 values) noexcept : v (values) {}
    Lanes (float value) noexcept : v (_mm_set1_ps (value)) {}

    /** Lane k holds value k. */
    static Lanes of (float a, float b, float c, float d) noexcept { return _mm_setr_ps (a, b, c, d); }

    static Lanes load (const float* values) noexcept { return _mm_loadu_ps (values); }
    void store (float* values) const noexcept { _mm_storeu_ps (values, v); }

    /** The value in one lane. */
    float operator[] (int lane) const noexcept
    {
        alignas (16) float values[4];
        _mm_store_ps (values, v);
        return values[lane];
    }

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

/** Four 32-bit unsigned integers side by side: the states of four xorshift generators. */
struct BitLanes
{
    BitLanes() noexcept = default;
    BitLanes (__m128i values) noexcept : v (values) {}

    static BitLanes of (uint32_t a, uint32_t b, uint32_t c, uint32_t d) noexcept
    {
        return _mm_setr_epi32 ((int) a, (int) b, (int) c, (int) d);
    }

    static BitLanes load (const uint32_t* values) noexcept
    {
        return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (values));
    }

    void store (uint32_t* values) const noexcept { _mm_storeu_si128 (reinterpret_cast<__m128i*> (values), v); }

    /** The same value in every lane. */
    static BitLanes all (uint32_t value) noexcept { return _mm_set1_epi32 ((int) value); }

    uint32_t operator[] (int lane) const noexcept
    {
        alignas (16) uint32_t values[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (values), v);
        return values[lane];
    }

    __m128i v;
};

inline BitLanes operator^ (BitLanes a, BitLanes b) noexcept { return _mm_xor_si128 (a.v, b.v); }
inline BitLanes operator<< (BitLanes a, int bits) noexcept { return _mm_slli_epi32 (a.v, bits); }
inline BitLanes operator>> (BitLanes a, int bits) noexcept { return _mm_srli_epi32 (a.v, bits); }
inline BitLanes& operator^= (BitLanes& a, BitLanes b) noexcept { return a = a ^ b; }

/** Each lane's integer as a float; exact below 2^24, the only use. */
inline Lanes toSample (BitLanes bits) noexcept { return _mm_cvtepi32_ps (bits.v); }

/** All bits set in each lane where a is greater than b, both read as signed integers. */
inline BitLanes operator> (BitLanes a, BitLanes b) noexcept { return _mm_cmpgt_epi32 (a.v, b.v); }

/** `condition ? a : b` lane by lane, for a condition with all or none of a lane's bits set:
    a lane that is not picked keeps its value, as a scalar state that is not stepped. */
inline BitLanes pick (BitLanes condition, BitLanes a, BitLanes b) noexcept
{
    return _mm_or_si128 (_mm_and_si128 (condition.v, a.v), _mm_andnot_si128 (condition.v, b.v));
}

inline Lanes pick (BitLanes condition, Lanes a, Lanes b) noexcept
{
    const __m128 mask = _mm_castsi128_ps (condition.v);
    return _mm_or_ps (_mm_and_ps (mask, a.v), _mm_andnot_ps (mask, b.v));
}

/** Two doubles side by side, with the same promise as Lanes. */
struct DoubleLanes
{
    DoubleLanes() noexcept = default;
    DoubleLanes (__m128d values) noexcept : v (values) {}
    DoubleLanes (double value) noexcept : v (_mm_set1_pd (value)) {}

    /** Lane 0 holds a, lane 1 b. */
    static DoubleLanes of (double a, double b) noexcept { return _mm_setr_pd (a, b); }

    static DoubleLanes load (const double* values) noexcept { return _mm_loadu_pd (values); }
    void store (double* values) const noexcept { _mm_storeu_pd (values, v); }

    /** Both lanes rounded to float, into out[0] and out[1]. */
    void storeAsFloats (float* out) const noexcept
    {
        alignas (16) float values[4];
        _mm_store_ps (values, _mm_cvtpd_ps (v));
        out[0] = values[0];
        out[1] = values[1];
    }

    __m128d v;
};

/** True when either lane of x is below low or above high (lane by lane). */
inline bool anyOutside (DoubleLanes x, DoubleLanes low, DoubleLanes high) noexcept
{
    return _mm_movemask_pd (_mm_or_pd (_mm_cmplt_pd (x.v, low.v), _mm_cmpgt_pd (x.v, high.v))) != 0;
}

/** A bit for each lane (bit 0 for lane 0) where !(x < limit): where a phase has wrapped. */
inline int lanesNotBelow (DoubleLanes x, double limit) noexcept
{
    return _mm_movemask_pd (_mm_cmpnlt_pd (x.v, _mm_set1_pd (limit)));
}

/** A bit for each lane where !(a == b), as for a NaN in either. */
inline int lanesDiffering (DoubleLanes a, DoubleLanes b) noexcept
{
    return _mm_movemask_pd (_mm_cmpneq_pd (a.v, b.v));
}

/** Four floats as four doubles: lanes 0 and 1 into low, 2 and 3 into high. Exact. */
inline void toDoubles (Lanes x, DoubleLanes& low, DoubleLanes& high) noexcept
{
    low = _mm_cvtps_pd (x.v);
    high = _mm_cvtps_pd (_mm_movehl_ps (x.v, x.v));
}

/** The outcome of a comparison of DoubleLanes: all bits set in each lane where it holds. */
struct DoubleMask
{
    __m128d v;
};

inline DoubleMask operator> (DoubleLanes a, DoubleLanes b) noexcept { return { _mm_cmpgt_pd (a.v, b.v) }; }
inline DoubleMask operator<(DoubleLanes a, DoubleLanes b) noexcept { return { _mm_cmplt_pd (a.v, b.v) }; }

/** The scalar `condition ? a : b` lane by lane. */
inline DoubleLanes pick (DoubleMask condition, DoubleLanes a, DoubleLanes b) noexcept
{
    return _mm_or_pd (_mm_and_pd (condition.v, a.v), _mm_andnot_pd (condition.v, b.v));
}

/** |x| lane by lane. */
inline DoubleLanes absolute (DoubleLanes x) noexcept { return _mm_andnot_pd (_mm_set1_pd (-0.0), x.v); }

/** The magnitude of `magnitude` with the sign of `sign`, lane by lane. */
inline DoubleLanes copySign (DoubleLanes magnitude, DoubleLanes sign) noexcept
{
    const __m128d signBit = _mm_set1_pd (-0.0);
    return _mm_or_pd (_mm_andnot_pd (signBit, magnitude.v), _mm_and_pd (signBit, sign.v));
}

/** The largest whole number not above x, lane by lane; exact for every finite x. Below 2^52
    in magnitude, adding and taking away 2^52 (with x's sign) rounds x to a whole number, which
    steps down by one where it rounded up; from 2^52 on, every double is whole already. */
inline DoubleLanes floorOf (DoubleLanes x) noexcept
{
    const __m128d signBit = _mm_set1_pd (-0.0);
    const __m128d twoTo52 = _mm_set1_pd (4503599627370496.0);
    const __m128d small = _mm_cmplt_pd (_mm_andnot_pd (signBit, x.v), twoTo52);
    const __m128d shift = _mm_or_pd (_mm_and_pd (signBit, x.v), twoTo52);
    __m128d whole = _mm_sub_pd (_mm_add_pd (x.v, shift), shift);
    whole = _mm_sub_pd (whole, _mm_and_pd (_mm_cmpgt_pd (whole, x.v), _mm_set1_pd (1.0)));
    return _mm_or_pd (_mm_and_pd (small, whole), _mm_andnot_pd (small, x.v));
}

/** Four floats from two pairs of doubles, each rounded as a (float) cast rounds it: lanes 0
    and 1 from low, 2 and 3 from high. */
inline Lanes toSamples (DoubleLanes low, DoubleLanes high) noexcept
{
    return _mm_movelh_ps (_mm_cvtpd_ps (low.v), _mm_cvtpd_ps (high.v));
}

inline DoubleLanes operator+ (DoubleLanes a, DoubleLanes b) noexcept { return _mm_add_pd (a.v, b.v); }
inline DoubleLanes operator- (DoubleLanes a, DoubleLanes b) noexcept { return _mm_sub_pd (a.v, b.v); }
inline DoubleLanes operator* (DoubleLanes a, DoubleLanes b) noexcept { return _mm_mul_pd (a.v, b.v); }
inline DoubleLanes operator/ (DoubleLanes a, DoubleLanes b) noexcept { return _mm_div_pd (a.v, b.v); }

/** Two values of a lane type (or of Twins) side by side, with each operator applied to both:
    a step written for the part runs on twice as many independent values, and the two halves'
    chains interleave in the instruction stream, so that the processor overlaps them. */
template <typename Part>
struct Twin
{
    Twin() noexcept = default;
    Twin (Part lowPart, Part highPart) noexcept : low (lowPart), high (highPart) {}
    Twin (double value) noexcept : low (value), high (value) {}

    friend Twin operator+ (Twin a, Twin b) noexcept { return { a.low + b.low, a.high + b.high }; }
    friend Twin operator- (Twin a, Twin b) noexcept { return { a.low - b.low, a.high - b.high }; }
    friend Twin operator* (Twin a, Twin b) noexcept { return { a.low * b.low, a.high * b.high }; }
    friend auto operator> (Twin a, Twin b) noexcept { return makeTwin (a.low > b.low, a.high > b.high); }
    friend auto operator<(Twin a, Twin b) noexcept { return makeTwin (a.low < b.low, a.high < b.high); }

    template <typename Other>
    static Twin<Other> makeTwin (Other lowPart, Other highPart) noexcept
    {
        return { lowPart, highPart };
    }

    Part low, high;
};

template <typename Condition, typename Part>
Twin<Part> pick (Twin<Condition> condition, Twin<Part> a, Twin<Part> b) noexcept
{
    return { pick (condition.low, a.low, b.low), pick (condition.high, a.high, b.high) };
}

template <typename Part>
Twin<Part> floorOf (Twin<Part> x) noexcept
{
    return { floorOf (x.low), floorOf (x.high) };
}

template <typename Part>
Twin<Part> absolute (Twin<Part> x) noexcept
{
    return { absolute (x.low), absolute (x.high) };
}

template <typename Part>
Twin<Part> copySign (Twin<Part> magnitude, Twin<Part> sign) noexcept
{
    return { copySign (magnitude.low, sign.low), copySign (magnitude.high, sign.high) };
}

/** Four doubles side by side in one 256-bit vector of the compiler's own, with the same
    promise as Lanes: in the wide kernels (WideKernels.h) each operator is one AVX instruction,
    elsewhere the compiler splits it into two SSE ones. Lanes 0 and 1 and lanes 2 and 3 pair
    up with DoubleLanes. */
struct DoubleQuad
{
    using Vector = double __attribute__ ((vector_size (32)));
    using Mask = long long __attribute__ ((vector_size (32)));

    DoubleQuad() noexcept = default;
    DoubleQuad (Vector values) noexcept : v (values) {}
    DoubleQuad (double value) noexcept : v (Vector { value, value, value, value }) {}

    static DoubleQuad ofValues (const double* values) noexcept
    {
        Vector loaded;
        __builtin_memcpy (&loaded, values, sizeof (loaded));
        return loaded;
    }

    DoubleLanes low() const noexcept { return DoubleLanes::of (v[0], v[1]); }
    DoubleLanes high() const noexcept { return DoubleLanes::of (v[2], v[3]); }

    Vector v;
};

/** The outcome of a comparison of DoubleQuads: all bits set in each lane where it holds. */
struct DoubleQuadMask
{
    DoubleQuad::Mask v;
};

inline DoubleQuad operator+ (DoubleQuad a, DoubleQuad b) noexcept { return a.v + b.v; }
inline DoubleQuad operator- (DoubleQuad a, DoubleQuad b) noexcept { return a.v - b.v; }
inline DoubleQuad operator* (DoubleQuad a, DoubleQuad b) noexcept { return a.v * b.v; }
inline DoubleQuadMask operator> (DoubleQuad a, DoubleQuad b) noexcept { return { a.v > b.v }; }
inline DoubleQuadMask operator<(DoubleQuad a, DoubleQuad b) noexcept { return { a.v < b.v }; }

inline DoubleQuad pick (DoubleQuadMask condition, DoubleQuad a, DoubleQuad b) noexcept
{
    return (DoubleQuad::Vector) ((condition.v & (DoubleQuad::Mask) a.v) | (~condition.v & (DoubleQuad::Mask) b.v));
}

inline DoubleQuad absolute (DoubleQuad x) noexcept
{
    return (DoubleQuad::Vector) ((DoubleQuad::Mask) x.v & (DoubleQuad::Mask) (DoubleQuad::Mask {} + 0x7fffffffffffffffLL));
}

inline DoubleQuad copySign (DoubleQuad magnitude, DoubleQuad sign) noexcept
{
    const auto signBit = DoubleQuad::Mask {} + (long long) (1ULL << 63);
    return (DoubleQuad::Vector) (((DoubleQuad::Mask) magnitude.v & ~signBit) | ((DoubleQuad::Mask) sign.v & signBit));
}

/** Four floats as four doubles, exactly. */
inline DoubleQuad toDoubleQuad (Lanes x) noexcept { return __builtin_convertvector(x.v, DoubleQuad::Vector); }

/** Four doubles rounded to floats, each as a (float) cast rounds it. */
inline Lanes toSamples (DoubleQuad x) noexcept
{
    using Floats = float __attribute__ ((vector_size (16)));
    return (__m128) __builtin_convertvector(x.v, Floats);
}

/** lanesNotBelow for DoubleQuads, for the wide kernels alone. */
[[gnu::target ("avx")]] inline int lanesNotBelow (DoubleQuad x, double limit) noexcept
{
    return _mm256_movemask_pd (_mm256_cmp_pd (x.v, _mm256_set1_pd (limit), _CMP_NLT_UQ));
}

/** lanesDiffering for DoubleQuads, for the wide kernels alone. */
[[gnu::target ("avx")]] inline int lanesDiffering (DoubleQuad a, DoubleQuad b) noexcept
{
    return _mm256_movemask_pd (_mm256_cmp_pd (a.v, b.v, _CMP_NEQ_UQ));
}

/** Swaps rows and columns of the four by four floats held in a, b, c and d: afterwards a
    holds lane 0 of each, b lane 1, and so on. */
inline void transpose (Lanes& a, Lanes& b, Lanes& c, Lanes& d) noexcept
{
    _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v);
}

struct BitOctet;

/** Eight floats side by side in one 256-bit vector of the compiler's own, with the same promise
    as Lanes, for the wide kernels alone (WideKernels.h): there each operator is one AVX
    instruction. */
struct FloatOctet
{
    static constexpr int size = 8;
    using Bits = BitOctet;
    using Vector = float __attribute__ ((vector_size (32)));

    FloatOctet() noexcept = default;
    FloatOctet (Vector values) noexcept : v (values) {}
    FloatOctet (float value) noexcept : v (Vector { value, value, value, value, value, value, value, value }) {}

    static FloatOctet load (const float* values) noexcept
    {
        Vector loaded;
        __builtin_memcpy (&loaded, values, sizeof (loaded));
        return loaded;
    }

    void store (float* values) const noexcept { __builtin_memcpy (values, &v, sizeof (v)); }

    float operator[] (int lane) const noexcept { return v[lane]; }

    Vector v;
};

inline FloatOctet operator+ (FloatOctet a, FloatOctet b) noexcept { return a.v + b.v; }
inline FloatOctet operator- (FloatOctet a, FloatOctet b) noexcept { return a.v - b.v; }
inline FloatOctet operator* (FloatOctet a, FloatOctet b) noexcept { return a.v * b.v; }
inline FloatOctet operator/ (FloatOctet a, FloatOctet b) noexcept { return a.v / b.v; }

/** std::clamp lane by lane, as the four lanes' clampSample: a NaN passes through. */
inline FloatOctet clampSample (FloatOctet x, float low, float high) noexcept
{
    const FloatOctet lows (low), highs (high);
    const FloatOctet::Vector raised = lows.v > x.v ? lows.v : x.v;
    return highs.v < raised ? highs.v : raised;
}

/** Eight 32-bit unsigned integers side by side: the states of eight xorshift generators. */
struct BitOctet
{
    using Vector = uint32_t __attribute__ ((vector_size (32)));

    BitOctet() noexcept = default;
    BitOctet (Vector values) noexcept : v (values) {}

    static BitOctet load (const uint32_t* values) noexcept
    {
        Vector loaded;
        __builtin_memcpy (&loaded, values, sizeof (loaded));
        return loaded;
    }

    void store (uint32_t* values) const noexcept { __builtin_memcpy (values, &v, sizeof (v)); }

    uint32_t operator[] (int lane) const noexcept { return v[lane]; }

    Vector v;
};

inline BitOctet operator^ (BitOctet a, BitOctet b) noexcept { return a.v ^ b.v; }
inline BitOctet operator<< (BitOctet a, int bits) noexcept { return a.v << bits; }
inline BitOctet operator>> (BitOctet a, int bits) noexcept { return a.v >> bits; }
inline BitOctet& operator^= (BitOctet& a, BitOctet b) noexcept { return a = a ^ b; }

/** Each lane's integer as a float, converted as the four lanes' toSample converts it. */
inline FloatOctet toSample (BitOctet bits) noexcept
{
    using Signed = int32_t __attribute__ ((vector_size (32)));
    return __builtin_convertvector((Signed) bits.v, FloatOctet::Vector);
}

/** Interleaves numLanes channels (a multiple of four) of numSamples floats, so that sample j
    of channel k lands at out[numLanes j + k]: each sample's lanes then load as one register.
    Four channels at a time go through a four by four transpose. */
template <int numLanes>
void interleave (const float* const* channels, float* out, int numSamples) noexcept
{
    static_assert (numLanes % 4 == 0);
    int j = 0;

    for (; j + 4 <= numSamples; j += 4)
    {
        for (int k = 0; k < numLanes; k += 4)
        {
            __m128 a = _mm_loadu_ps (channels[k] + j), b = _mm_loadu_ps (channels[k + 1] + j),
                   c = _mm_loadu_ps (channels[k + 2] + j), d = _mm_loadu_ps (channels[k + 3] + j);
            _MM_TRANSPOSE4_PS (a, b, c, d);
            _mm_storeu_ps (out + numLanes * j + k, a);
            _mm_storeu_ps (out + numLanes * (j + 1) + k, b);
            _mm_storeu_ps (out + numLanes * (j + 2) + k, c);
            _mm_storeu_ps (out + numLanes * (j + 3) + k, d);
        }
    }

    for (; j < numSamples; ++j)
        for (int k = 0; k < numLanes; ++k)
            out[numLanes * j + k] = channels[k][j];
}

/** Undoes interleave: in[numLanes j + k] goes back to sample j of channel k. */
template <int numLanes>
void deinterleave (const float* in, float* const* channels, int numSamples) noexcept
{
    static_assert (numLanes % 4 == 0);
    int j = 0;

    for (; j + 4 <= numSamples; j += 4)
    {
        for (int k = 0; k < numLanes; k += 4)
        {
            __m128 a = _mm_loadu_ps (in + numLanes * j + k), b = _mm_loadu_ps (in + numLanes * (j + 1) + k),
                   c = _mm_loadu_ps (in + numLanes * (j + 2) + k), d = _mm_loadu_ps (in + numLanes * (j + 3) + k);
            _MM_TRANSPOSE4_PS (a, b, c, d);
            _mm_storeu_ps (channels[k] + j, a);
            _mm_storeu_ps (channels[k + 1] + j, b);
            _mm_storeu_ps (channels[k + 2] + j, c);
            _mm_storeu_ps (channels[k + 3] + j, d);
        }
    }

    for (; j < numSamples; ++j)
        for (int k = 0; k < numLanes; ++k)
            channels[k][j] = in[numLanes * j + k];
}
