#include "processor/filters/FilterRun.h"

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
/** The coefficients of four filters, one lane each. */
struct LaneCoefficients
{
    struct alignas (16) Quad
    {
        float lane[4];

        operator Lanes() const noexcept { return Lanes::load (lane); }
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

    Quad g, k, drive, compensation, oneMinusG, g2, g3, ladderNorm, svfF, svfR, svfH;
};

using LaneStates = std::array<Lanes, 4>;

/** The ladder's step over four filters. */
template <bool saturateEveryStage>
Lanes processLadder (const LaneCoefficients& c, LaneStates& state, Lanes x) noexcept
{
    return ladderStep (c, state, x, saturateEveryStage);
}

/** The state-variable filter's step over four filters of one type. */
template <int type>
Lanes processStateVariable (const LaneCoefficients& c, LaneStates& state, Lanes x) noexcept
{
    return stateVariableStep (c, state, x, type);
}

/** Runs numGroups groups of four filters of one type side by side, one filter per lane, the
    groups in the same sample loop: each group's chain waits on itself from sample to sample,
    so the others give the processor independent work meanwhile. `process` is the type's step. */
template <Lanes (*process) (const LaneCoefficients&, LaneStates&, Lanes) noexcept, int numGroups>
void runInLanes (FilterRun* runs, int length) noexcept
{
    constexpr int numLanes = 4;
    constexpr size_t groups = (size_t) numGroups;
    constexpr size_t interleaved = (size_t) (maxFilterRunLength * numLanes);

    LaneCoefficients coefficients[groups];
    LaneStates state[groups];

    // The runs' samples and gains interleaved, four to a register, and the outputs likewise.
    alignas (16) float inputs[groups][interleaved], gains[groups][interleaved], outputs[groups][interleaved];

    for (int g = 0; g < numGroups; ++g)
    {
        FilterRun* group = runs + numLanes * g;
        alignas (16) float stateValues[4][numLanes];

        for (int r = 0; r < numLanes; ++r)
        {
            coefficients[g].set (r, *group[r].coefficients);

            for (size_t i = 0; i < 4; ++i)
                stateValues[i][r] = (*group[r].state)[i];
        }

        state[g] = { Lanes::load (stateValues[0]), Lanes::load (stateValues[1]), Lanes::load (stateValues[2]),
                     Lanes::load (stateValues[3]) };

        const float* inputChannels[numLanes] = { group[0].input, group[1].input, group[2].input, group[3].input };
        const float* gainChannels[numLanes] = { group[0].gain, group[1].gain, group[2].gain, group[3].gain };
        interleaveLanes (inputChannels, inputs[g], length);
        interleaveLanes (gainChannels, gains[g], length);
    }

    for (int j = 0; j < length; ++j)
    {
        for (int r = 0; r < numLanes * numGroups; ++r)
        {
            auto& run = runs[r];
            if (j == run.nextUpdate)
            {
                coefficients[r / numLanes].set (r % numLanes, *++run.coefficients);
                run.nextUpdate += 8;
            }
        }

        for (int g = 0; g < numGroups; ++g)
        {
            const Lanes x = Lanes::load (inputs[g] + 4 * j);
            const Lanes gain = Lanes::load (gains[g] + 4 * j);
            (gain * process (coefficients[g], state[g], x)).store (outputs[g] + 4 * j);
        }
    }

    for (int g = 0; g < numGroups; ++g)
    {
        FilterRun* group = runs + numLanes * g;
        float* outputChannels[numLanes] = { group[0].output, group[1].output, group[2].output, group[3].output };
        deinterleaveLanes (outputs[g], outputChannels, length);

        alignas (16) float stateValues[4][numLanes];
        for (size_t i = 0; i < 4; ++i)
            state[g][i].store (stateValues[i]);

        for (int r = 0; r < numLanes; ++r)
            for (size_t i = 0; i < 4; ++i)
                (*group[r].state)[i] = stateValues[i][(size_t) r];
    }
}

/** One to three groups of four filters of one type, in one sample loop. */
template <Lanes (*process) (const LaneCoefficients&, LaneStates&, Lanes) noexcept>
void runGroupsInLanes (FilterRun* runs, int numGroups, int length) noexcept
{
    switch (numGroups)
    {
        case 1: runInLanes<process, 1> (runs, length); break;
        case 2: runInLanes<process, 2> (runs, length); break;
        default: runInLanes<process, 3> (runs, length); break;
    }
}

/** The filter type of all four runs through `length` samples, or -1 if they differ. */
int commonType (const FilterRun* runs, int length) noexcept
{
    const int type = runs[0].coefficients->type;

    for (int r = 0; r < 4; ++r)
    {
        const auto& run = runs[r];
        const int numUpdates = run.nextUpdate < length ? (length - 1 - run.nextUpdate) / 8 + 1 : 0;

        for (int u = 0; u <= numUpdates; ++u)
            if (run.coefficients[u].type != type)
                return -1;
    }

    return type;
}

/** Runs numGroups groups of four runs, all of filter type `type`, side by side; false for a
    type without a lane step. */
bool runTypeInLanes (int type, FilterRun* runs, int numGroups, int length) noexcept
{
    // clang-format off
    switch (type)
    {
        case FilterType::moog24:
        case FilterType::arp24:      runGroupsInLanes<processLadder<false>> (runs, numGroups, length); return true;
        case FilterType::juno24:     runGroupsInLanes<processLadder<true>> (runs, numGroups, length); return true;
        case FilterType::jupiter12:  runGroupsInLanes<processStateVariable<FilterType::jupiter12>> (runs, numGroups, length); return true;
        case FilterType::synthex12:  runGroupsInLanes<processStateVariable<FilterType::synthex12>> (runs, numGroups, length); return true;
        case FilterType::highPass12: runGroupsInLanes<processStateVariable<FilterType::highPass12>> (runs, numGroups, length); return true;
        case FilterType::bandPass12: runGroupsInLanes<processStateVariable<FilterType::bandPass12>> (runs, numGroups, length); return true;
        default: return false;
    }
    // clang-format on
}
} // namespace

namespace
{
void runAll (FilterRun* runs, int numRuns, int length) noexcept
{
    constexpr int groupSize = 4;
    constexpr int maxGroupsAtOnce = maxFilterRunsAtOnce / groupSize;

    // Whole groups of four of one type go into lanes, up to three such groups of the same type
    // in one loop; a group of mixed types, and the runs left over, go in lockstep.
    int first = 0;

    while (numRuns - first >= groupSize)
    {
        const int type = commonType (runs + first, length);
        int numGroups = 1;

        if (type >= 0)
            while (numGroups < maxGroupsAtOnce && numRuns - first - groupSize * numGroups >= groupSize
                   && commonType (runs + first + groupSize * numGroups, length) == type)
                ++numGroups;

        if (type < 0 || ! runTypeInLanes (type, runs + first, numGroups, length))
        {
            runInLockstep<groupSize> (runs + first, length);
            numGroups = 1;
        }

        first += groupSize * numGroups;
    }

    const int left = numRuns - first;
    if (left == 0)
        return;

    // Two or three runs of one type left over still go into lanes, the spare lanes running
    // copies of the first whose results are dropped: one pass of four lanes costs what one
    // filter alone costs. A run alone, or runs of mixed types, go in lockstep.
    if (left > 1)
    {
        FilterRun padded[groupSize];
        std::array<float, 4> spareStates[groupSize];
        float spareOutputs[groupSize][maxFilterRunLength];

        for (int r = 0; r < groupSize; ++r)
        {
            padded[r] = runs[first + (r < left ? r : 0)];

            if (r >= left)
            {
                spareStates[r] = *runs[first].state;
                padded[r].state = &spareStates[r];
                padded[r].output = spareOutputs[r];
            }
        }

        const int type = commonType (padded, length);
        if (type >= 0 && runTypeInLanes (type, padded, 1, length))
            return;
    }

    // clang-format off
    switch (left)
    {
        case 1:  runInLockstep<1> (runs + first, length); break;
        case 2:  runInLockstep<2> (runs + first, length); break;
        default: runInLockstep<3> (runs + first, length); break;
    }
    // clang-format on
}
} // namespace

void runFilters (FilterRun* runs, int numRuns, int length) noexcept
{
    runKernel ([=] (auto) { runAll (runs, numRuns, length); });
}
