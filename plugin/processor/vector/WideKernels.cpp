/*
 * Holds one process-wide switch for the wide kernels, first set from what the processor supports.
 */
#include "processor/vector/WideKernels.h"

#include <atomic>

namespace
{
bool machineRunsWide() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
}

std::atomic<bool>& wide() noexcept
{
    static std::atomic<bool> on { machineRunsWide() };
    return on;
}
} // namespace

bool wideKernelsOn() noexcept { return wide().load (std::memory_order_relaxed); }

// Without AVX2 even `true` stores false, keeping runKernel on the baseline.
void setWideKernels (bool on) noexcept { wide().store (on && machineRunsWide(), std::memory_order_relaxed); }
