#pragma once

#include <type_traits>

// The engine's hot loops come in two builds of the same source: the baseline, for any x86-64
// processor, and a wide one for processors with AVX2 (every x86-64-v3 one: three-operand
// instructions and registers of four doubles or eight floats), chosen once per process from
// what the processor can do. The wide build leaves fused multiply-adds out: they would round
// once where the baseline rounds twice, and the resonant filters and phases would carry that
// difference on. So both builds do the same IEEE operations in the same order, lane by lane,
// and render the same samples to the bit.
//
// A 32-byte lane type (DoubleQuad, FloatOctet, BitOctet) must never cross a call that is not
// inlined. Code built for AVX passes such a value in a 256-bit register, baseline code in
// memory, and an out-of-line copy of a helper may come from either build: a call across them
// would read garbage. runWide flattens everything its kernel calls into itself, and every
// function that takes or returns these types is inline; keep it so.

/** True when the wide kernels run: the processor has AVX2 and no one switched them off. */
bool wideKernelsOn() noexcept;

/** Switches the wide kernels off (or back on, where the processor supports them); for tests
    and tools that compare the two builds. Not while audio is rendered. */
void setWideKernels (bool on) noexcept;

/** Whether a kernel runs in the wide build: std::true_type there, std::false_type in the
    baseline, so that a kernel can pick a wider lane type for the wide build alone. */
template <bool wide>
using WideBuild = std::bool_constant<wide>;

/** Runs kernel (WideBuild<true>{}) with everything it calls compiled for AVX2. Only call it
    when wideKernelsOn() is true. */
template <typename Kernel>
[[gnu::target ("avx2"), gnu::flatten, gnu::noinline]] void runWide (const Kernel& kernel) noexcept
{
    kernel (WideBuild<true> {});
}

/** Runs `kernel` in the wide build where it is on, otherwise in the baseline one. */
template <typename Kernel>
[[gnu::always_inline]] inline void runKernel (const Kernel& kernel) noexcept
{
    if (wideKernelsOn())
        runWide (kernel);
    else
        kernel (WideBuild<false> {});
}
