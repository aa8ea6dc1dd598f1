#include "processor/filters/FilterRun.h"

#include <cstdint>

#include "processor/vector/Lanes.h"
#include "processor/vector/WideKernels.h"

namespace
{
/** Runs numRuns filters through the same samples in lockstep: their chains are independent,
    so the processor overlaps them. */
template <int numRuns>
void runInLockstep (FilterRun* runs, int length) noexcept
{
    std::array<float, 4> states[(size_t) numRuns];
    for (int r = 0; r < numRuns; ++r)
        states[r] = *runs[r].state;

    for (int j = 0; j < length; ++j)
    {
        for (int r = 0; r < numRuns; ++r)
        {
            auto& run = runs[r];
            if (j == run.nextUpdate)
            {
                ++run.coefficients;
                run.nextUpdate += 8;
            }

            run.output[j] = run.gain[j] * run.coefficients->process (states[r], run.input[j]);
        }
    }

    for (int r = 0; r < numRuns; ++r)
        *runs[r].state = states[r];
}

//==============================================================================
/** The coefficients of as many filters as Values has lanes, one lane each. */
template <typename Values>
struct LaneCoefficients
{
    struct alignas (32) Row
    {
        float lane[Values::size];

        operator Values() const noexcept { return Values::load (lane); }
    };

    void set (int lane, const FilterCoefficients& c) noexcept
    {
        g.lane[lane] = c.g;
        k.lane[lane] = c.k;
        drive.lane[lane] = c.drive;
        compensation.lane[lane] = c.compensation;
        oneMinusG.lane[lane] = c.oneMinusG;
        g2.lane[lane] = c.g2;
        g3.lane[lane] = c.g3;
        ladderNorm.lane[lane] = c.ladderNorm;
        svfF.lane[lane] = c.svfF;
        svfR.lane[lane] = c.svfR;
        svfH.lane[lane] = c.svfH;
    }

    Row g, k, drive, compensation, oneMinusG, g2, g3, ladderNorm, svfF, svfR, svfH;
};

template <typename Values>
using LaneStates = std::array<Values, 4>;

/** The ladder's step over a register of filters. */
template <bool saturateEveryStage, typename Values>
Values processLadder (const LaneCoefficients<Values>& c, LaneStates<Values>& state, Values x) noexcept
{
    return ladderStep (c, state, x, saturateEveryStage);
}

/** The state-variable filter's step over a register of filters of one type. */
template <int type, typename Values>
Values processStateVariable (const LaneCoefficients<Values>& c, LaneStates<Values>& state, Values x) noexcept
{
    return stateVariableStep (c, state, x, type);
}

/** A group's coefficients and filter states into lanes, one run per lane, and its inputs and
    gains interleaved, a register to a sample. */
template <typename Values>
[[gnu::always_inline]] inline void gatherGroup (const FilterRun* group, int length, LaneCoefficients<Values>& coefficients,
                                                LaneStates<Values>& state, float* inputs, float* gains) noexcept
{
    constexpr int numLanes = Values::size;
    alignas (32) float stateValues[4][(size_t) numLanes];
    const float* inputChannels[(size_t) numLanes];
    const float* gainChannels[(size_t) numLanes];

    for (int r = 0; r < numLanes; ++r)
    {
        coefficients.set (r, *group[r].coefficients);

        for (size_t i = 0; i < 4; ++i)
            stateValues[i][r] = (*group[r].state)[i];

        inputChannels[r] = group[r].input;
        gainChannels[r] = group[r].gain;
    }

    for (size_t i = 0; i < 4; ++i)
        state[i] = Values::load (stateValues[i]);

    interleave<numLanes> (inputChannels, inputs, length);
    interleave<numLanes> (gainChannels, gains, length);
}

/** A group's interleaved outputs and its lanes' filter states back into its runs. */
template <typename Values>
[[gnu::always_inline]] inline void scatterGroup (FilterRun* group, int length, const LaneStates<Values>& state,
                                                 const float* outputs) noexcept
{
    constexpr int numLanes = Values::size;
    float* outputChannels[(size_t) numLanes];
    for (int r = 0; r < numLanes; ++r)
        outputChannels[r] = group[r].output;

    deinterleave<numLanes> (outputs, outputChannels, length);

    alignas (32) float stateValues[4][(size_t) numLanes];
    for (size_t i = 0; i < 4; ++i)
        state[i].store (stateValues[i]);

    for (int r = 0; r < numLanes; ++r)
        for (size_t i = 0; i < 4; ++i)
            (*group[r].state)[i] = stateValues[i][(size_t) r];
}

/** Runs numGroups groups of filters of one type side by side, one filter per lane (four to a
    group in Lanes, eight in FloatOctet), the groups in the same sample loop: each group's chain
    waits on itself from sample to sample, so the others give the processor independent work
    meanwhile. `process` is the type's step. */
template <typename Values, Values (*process) (const LaneCoefficients<Values>&, LaneStates<Values>&, Values) noexcept,
          int numGroups>
void runInLanes (FilterRun* runs, int length) noexcept
{
    constexpr int numLanes = Values::size;
    constexpr size_t groups = (size_t) numGroups;
    constexpr size_t interleaved = (size_t) (maxFilterRunLength * numLanes);

    LaneCoefficients<Values> coefficients[groups];
    LaneStates<Values> state[groups];

    // The runs' samples and gains interleaved, a register to a sample, and the outputs likewise.
    alignas (32) float inputs[groups][interleaved], gains[groups][interleaved], outputs[groups][interleaved];

    for (int g = 0; g < numGroups; ++g)
        gatherGroup (runs + numLanes * g, length, coefficients[g], state[g], inputs[g], gains[g]);

    // The runs that may switch coefficients at a sample, by the sample's place in the cycle of
    // eight: a run switches every eighth sample from its next update on.
    static_assert (numLanes * numGroups <= 32);
    uint32_t updating[8] = {};
    for (int r = 0; r < numLanes * numGroups; ++r)
        updating[runs[r].nextUpdate & 7] |= 1u << r;

    for (int j = 0; j < length; ++j)
    {
        for (uint32_t due = updating[j & 7]; due != 0; due &= due - 1)
        {
            const int r = __builtin_ctz (due);
            auto& run = runs[r];
            if (j == run.nextUpdate)
            {
                coefficients[r / numLanes].set (r % numLanes, *++run.coefficients);
                run.nextUpdate += 8;
            }
        }

        for (int g = 0; g < numGroups; ++g)
        {
            const Values x = Values::load (inputs[g] + numLanes * j);
            const Values gain = Values::load (gains[g] + numLanes * j);
            (gain * process (coefficients[g], state[g], x)).store (outputs[g] + numLanes * j);
        }
    }

    for (int g = 0; g < numGroups; ++g)
        scatterGroup (runs + numLanes * g, length, state[g], outputs[g]);
}

/** One to three groups of filters of one type, in one sample loop. */
template <typename Values, Values (*process) (const LaneCoefficients<Values>&, LaneStates<Values>&, Values) noexcept>
void runGroupsInLanes (FilterRun* runs, int numGroups, int length) noexcept
{
    switch (numGroups)
    {
        case 1: runInLanes<Values, process, 1> (runs, length); break;
        case 2: runInLanes<Values, process, 2> (runs, length); break;
        default: runInLanes<Values, process, 3> (runs, length); break;
    }
}

/** The filter type of all `count` runs through `length` samples, or -1 if they differ. */
int commonType (const FilterRun* runs, int count, int length) noexcept
{
    const int type = runs[0].coefficients->type;

    for (int r = 0; r < count; ++r)
    {
        const auto& run = runs[r];
        const int numUpdates = run.nextUpdate < length ? (length - 1 - run.nextUpdate) / 8 + 1 : 0;

        for (int u = 0; u <= numUpdates; ++u)
            if (run.coefficients[u].type != type)
                return -1;
    }

    return type;
}

/** Runs numGroups groups of runs, all of filter type `type`, side by side; false for a type
    without a lane step. */
template <typename Values>
bool runTypeInLanes (int type, FilterRun* runs, int numGroups, int length) noexcept
{
    // clang-format off
    switch (type)
    {
        case FilterType::moog24:
        case FilterType::arp24:      runGroupsInLanes<Values, processLadder<false, Values>> (runs, numGroups, length); return true;
        case FilterType::juno24:     runGroupsInLanes<Values, processLadder<true, Values>> (runs, numGroups, length); return true;
        case FilterType::jupiter12:  runGroupsInLanes<Values, processStateVariable<FilterType::jupiter12, Values>> (runs, numGroups, length); return true;
        case FilterType::synthex12:  runGroupsInLanes<Values, processStateVariable<FilterType::synthex12, Values>> (runs, numGroups, length); return true;
        case FilterType::highPass12: runGroupsInLanes<Values, processStateVariable<FilterType::highPass12, Values>> (runs, numGroups, length); return true;
        case FilterType::bandPass12: runGroupsInLanes<Values, processStateVariable<FilterType::bandPass12, Values>> (runs, numGroups, length); return true;
        default: return false;
    }
    // clang-format on
}

/** Runs a few left-over runs (fewer than a register of Values has lanes) of one type in
    lanes, the spare lanes running copies of the first whose results are dropped; false, with
    nothing run, if their types differ or have no lane step. */
template <typename Values>
bool runPaddedInLanes (FilterRun* runs, int count, int length) noexcept
{
    constexpr int numLanes = Values::size;
    FilterRun padded[(size_t) numLanes];
    std::array<float, 4> spareStates[(size_t) numLanes];
    float spareOutputs[(size_t) numLanes][maxFilterRunLength];

    for (int r = 0; r < numLanes; ++r)
    {
        padded[r] = runs[r < count ? r : 0];

        if (r >= count)
        {
            spareStates[r] = *runs[0].state;
            padded[r].state = &spareStates[r];
            padded[r].output = spareOutputs[r];
        }
    }

    const int type = commonType (padded, numLanes, length);
    return type >= 0 && runTypeInLanes<Values> (type, padded, 1, length);
}

/** runFilters in groups of Values::size runs. */
template <typename Values>
void runAll (FilterRun* runs, int numRuns, int length) noexcept
{
    constexpr int groupSize = Values::size;
    constexpr int maxGroupsAtOnce = 3;

    // Whole groups of one type go into lanes, up to three such groups of the same type in one
    // loop; a group of eight of mixed types goes on in groups of four, one of four in lockstep.
    int first = 0;

    while (numRuns - first >= groupSize)
    {
        const int type = commonType (runs + first, groupSize, length);
        int numGroups = 1;

        if (type >= 0)
            while (numGroups < maxGroupsAtOnce && numRuns - first - groupSize * numGroups >= groupSize
                   && commonType (runs + first + groupSize * numGroups, groupSize, length) == type)
                ++numGroups;

        if (type < 0 || ! runTypeInLanes<Values> (type, runs + first, numGroups, length))
        {
            if constexpr (groupSize > Lanes::size)
                runAll<Lanes> (runs + first, groupSize, length);
            else
                runInLockstep<groupSize> (runs + first, length);

            numGroups = 1;
        }

        first += groupSize * numGroups;
    }

    const int left = numRuns - first;
    if (left == 0)
        return;

    // Runs of one type left over still go into lanes: one pass costs what one filter alone
    // costs. The wide build takes more than four in eight lanes, four or fewer in four.
    if constexpr (groupSize > Lanes::size)
    {
        if (left > Lanes::size && runPaddedInLanes<Values> (runs + first, left, length))
            return;

        if (left > Lanes::size)
        {
            runAll<Lanes> (runs + first, left, length);
            return;
        }
    }

    if (left > 1 && runPaddedInLanes<Lanes> (runs + first, left, length))
        return;

    // A run alone, or runs of mixed types, go in lockstep.
    // clang-format off
    switch (left)
    {
        case 1:  runInLockstep<1> (runs + first, length); break;
        case 2:  runInLockstep<2> (runs + first, length); break;
        case 3:  runInLockstep<3> (runs + first, length); break;
        default: runInLockstep<4> (runs + first, length); break;
    }
    // clang-format on
}
} // namespace

void runFilters (FilterRun* runs, int numRuns, int length) noexcept
{
    runKernel ([=] (auto wide) {
        if constexpr (decltype (wide)::value)
            runAll<FloatOctet> (runs, numRuns, length);
        else
            runAll<Lanes> (runs, numRuns, length);
    });
}
