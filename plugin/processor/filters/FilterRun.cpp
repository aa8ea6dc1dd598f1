#include "processor/filters/FilterRun.h"

#include "processor/vector/Lanes.h"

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

/** Runs four filters of one type side by side, one per lane; `process` is the type's step. */
template <Lanes (*process) (const LaneCoefficients&, LaneStates&, Lanes) noexcept>
void runInLanes (FilterRun* runs, int length) noexcept
{
    constexpr int numLanes = 4;

    LaneCoefficients coefficients;
    alignas (16) float stateValues[4][numLanes];

    for (int r = 0; r < numLanes; ++r)
    {
        coefficients.set (r, *runs[r].coefficients);

        for (size_t i = 0; i < 4; ++i)
            stateValues[i][r] = (*runs[r].state)[i];
    }

    LaneStates state { Lanes::load (stateValues[0]), Lanes::load (stateValues[1]),
                       Lanes::load (stateValues[2]), Lanes::load (stateValues[3]) };

    // The runs' samples and gains interleaved, four to a register, and the outputs likewise.
    alignas (16) float inputs[maxFilterRunLength * numLanes], gains[maxFilterRunLength * numLanes],
        outputs[maxFilterRunLength * numLanes];
    const float* inputChannels[numLanes] = { runs[0].input, runs[1].input, runs[2].input, runs[3].input };
    const float* gainChannels[numLanes] = { runs[0].gain, runs[1].gain, runs[2].gain, runs[3].gain };
    float* outputChannels[numLanes] = { runs[0].output, runs[1].output, runs[2].output, runs[3].output };
    interleaveLanes (inputChannels, inputs, length);
    interleaveLanes (gainChannels, gains, length);

    for (int j = 0; j < length; ++j)
    {
        for (int r = 0; r < numLanes; ++r)
        {
            auto& run = runs[r];
            if (j == run.nextUpdate)
            {
                coefficients.set (r, *++run.coefficients);
                run.nextUpdate += 8;
            }
        }

        const Lanes x = Lanes::load (inputs + 4 * j);
        const Lanes gain = Lanes::load (gains + 4 * j);
        (gain * process (coefficients, state, x)).store (outputs + 4 * j);
    }

    deinterleaveLanes (outputs, outputChannels, length);

    for (size_t i = 0; i < 4; ++i)
        state[i].store (stateValues[i]);

    for (int r = 0; r < numLanes; ++r)
        for (size_t i = 0; i < 4; ++i)
            (*runs[r].state)[i] = stateValues[i][(size_t) r];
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
} // namespace

void runFilters (FilterRun* runs, int numRuns, int length) noexcept
{
    switch (numRuns == 4 ? commonType (runs, length) : -1)
    {
        // clang-format off
        case FilterType::moog24:
        case FilterType::arp24:      runInLanes<processLadder<false>> (runs, length); return;
        case FilterType::juno24:     runInLanes<processLadder<true>> (runs, length); return;
        case FilterType::jupiter12:  runInLanes<processStateVariable<FilterType::jupiter12>> (runs, length); return;
        case FilterType::synthex12:  runInLanes<processStateVariable<FilterType::synthex12>> (runs, length); return;
        case FilterType::highPass12: runInLanes<processStateVariable<FilterType::highPass12>> (runs, length); return;
        case FilterType::bandPass12: runInLanes<processStateVariable<FilterType::bandPass12>> (runs, length); return;
        default: break;
    }
    // clang-format on

    switch (numRuns)
    {
        case 1: runInLockstep<1> (runs, length); break;
        case 2: runInLockstep<2> (runs, length); break;
        case 3: runInLockstep<3> (runs, length); break;
        default: runInLockstep<4> (runs, length); break;
    }
}
