#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "processor/filters/FilterRun.h"
#include "processor/vector/WideKernels.h"

namespace
{
constexpr int length = 64;
constexpr int numSnapshots = length / 8 + 1;

/** A deck's filter through one chunk: its coefficient snapshots, signals and state. */
struct Deck
{
    std::array<FilterCoefficients, numSnapshots> coefficients;
    std::array<float, length> input, gain, output {};
    std::array<float, 4> state;
    int firstUpdate;

    FilterRun makeRun() { return { &state, coefficients.data(), input.data(), gain.data(), output.data(), firstUpdate }; }
};

/** A deck with the filter type of each snapshot given, its cutoff sweeping over the chunk,
    a hot input that drives the saturators and a settled-looking state. */
Deck makeDeck (std::mt19937& random, const std::array<int, numSnapshots>& types, int firstUpdate)
{
    std::uniform_real_distribution<float> signal (-2.5f, 2.5f), unit (0.0f, 1.0f);

    Deck deck;
    DeckFilter filter;
    filter.sampleRate = 48000.0;
    const double resonance = 0.2 + 0.8 * unit (random);

    for (int u = 0; u < numSnapshots; ++u)
    {
        filter.setParameters (types[(size_t) u], 200.0 * std::exp2 (6.0 * unit (random)), resonance);
        deck.coefficients[(size_t) u] = filter.getCoefficients();
    }

    for (int j = 0; j < length; ++j)
    {
        deck.input[(size_t) j] = signal (random);
        deck.gain[(size_t) j] = unit (random);
    }

    for (auto& s : deck.state)
        s = 0.5f * signal (random);

    deck.firstUpdate = firstUpdate;
    return deck;
}

/** The deck's filter run sample by sample with its own coefficients. */
Deck runAlone (Deck deck)
{
    auto coefficients = deck.coefficients.data();
    int nextUpdate = deck.firstUpdate;

    for (int j = 0; j < length; ++j)
    {
        if (j == nextUpdate)
        {
            ++coefficients;
            nextUpdate += 8;
        }

        deck.output[(size_t) j] = deck.gain[(size_t) j] * coefficients->process (deck.state, deck.input[(size_t) j]);
    }

    return deck;
}

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

/** Runs the decks together and checks each against the same deck run alone, bit for bit. */
/** Runs the decks through runFilters, in the baseline kernels and in the wide ones where the
    processor has them, and each deck alone through the plain filter step: the same bits. */
void expectSameAsAlone (const std::vector<Deck>& original)
{
    std::vector<Deck> expected;
    for (const auto& deck : original)
        expected.push_back (runAlone (deck));

    for (const bool wide : { false, true })
    {
        setWideKernels (wide);
        auto decks = original;
        std::vector<FilterRun> runs;
        for (auto& deck : decks)
            runs.push_back (deck.makeRun());

        runFilters (runs.data(), (int) runs.size(), length);
        setWideKernels (true);

        for (size_t r = 0; r < decks.size(); ++r)
        {
            for (int j = 0; j < length; ++j)
                ASSERT_TRUE (sameBits (decks[r].output[(size_t) j], expected[r].output[(size_t) j]))
                    << (wide ? "wide" : "baseline") << " kernels, run " << r << ", sample " << j << ": "
                    << decks[r].output[(size_t) j] << " against " << expected[r].output[(size_t) j];

            for (size_t i = 0; i < 4; ++i)
                EXPECT_TRUE (sameBits (decks[r].state[i], expected[r].state[i]))
                    << (wide ? "wide" : "baseline") << " kernels, run " << r << ", state " << i;
        }
    }
}

std::array<int, numSnapshots> allOf (int type)
{
    std::array<int, numSnapshots> types;
    types.fill (type);
    return types;
}
} // namespace

TEST (FilterRun, FourFiltersOfEachTypeMatchEachFilterRunAlone)
{
    std::mt19937 random (42);

    for (int type = 0; type < DeckFilter::numTypes; ++type)
    {
        SCOPED_TRACE (type);

        // Staggered updates: the lanes switch coefficients at different samples.
        std::vector<Deck> decks;
        for (int r = 0; r < 4; ++r)
            decks.push_back (makeDeck (random, allOf (type), (5 + 3 * r) % 8));

        expectSameAsAlone (decks);
    }
}

TEST (FilterRun, FourFiltersOfMixedTypesMatchEachFilterRunAlone)
{
    std::mt19937 random (7);
    const int typeSets[][4] = { { 0, 1, 3, 0 }, { 2, 4, 5, 6 }, { 1, 1, 1, 2 }, { 5, 0, 6, 3 } };

    for (const auto& types : typeSets)
    {
        std::vector<Deck> decks;
        for (int r = 0; r < 4; ++r)
            decks.push_back (makeDeck (random, allOf (types[r]), r));

        expectSameAsAlone (decks);
    }
}

TEST (FilterRun, AFilterChangingTypeWithinTheChunkMatchesItsRunAlone)
{
    std::mt19937 random (3);

    for (const auto changedType : { 3, 2 })
    {
        auto types = allOf (1);
        types.back() = changedType;

        std::vector<Deck> decks { makeDeck (random, allOf (1), 0), makeDeck (random, allOf (1), 2),
                                  makeDeck (random, types, 4), makeDeck (random, allOf (1), 6) };
        expectSameAsAlone (decks);
    }
}

TEST (FilterRun, OneToSevenFiltersMatchEachFilterRunAlone)
{
    std::mt19937 random (11);

    // Fewer than a group: mixed types go in lockstep; several of one type go into lanes beside
    // spare copies (four lanes, or eight for five to seven in the wide kernels).
    for (int numRuns = 1; numRuns <= 7; ++numRuns)
    {
        std::vector<Deck> decks;
        for (int r = 0; r < numRuns; ++r)
            decks.push_back (makeDeck (random, allOf (r == 0 ? 3 : 4), 7 - r));

        expectSameAsAlone (decks);

        for (int type = 0; type < FilterType::count; ++type)
        {
            decks.clear();
            for (int r = 0; r < numRuns; ++r)
                decks.push_back (makeDeck (random, allOf (type), (3 * r + type) % 8));

            SCOPED_TRACE ("type " + std::to_string (type) + ", " + std::to_string (numRuns) + " runs");
            expectSameAsAlone (decks);
        }
    }
}

TEST (FilterRun, UpToTwentyFourFiltersInGroupsMatchEachFilterRunAlone)
{
    // Each character is one group of four: a letter gives all four the same type ('a' the
    // first), '*' mixes types within the group, '~' is of type 'b' but its last filter turns
    // into 'c' halfway through the chunk; a digit is a remainder of that many runs.
    // Neighbouring groups of one type share a loop, at most three of them: groups of four in
    // the baseline kernels, of eight (two characters) in the wide ones.
    const char* arrangements[] = { "aa", "aaa", "bbb", "ff2", "aab", "a*a", "cc1",
                                   "*dd", "ge3", "ab", "eea", "gg", "b~b", "bb~",
                                   "~bb", "aaaaaa", "aabbcc", "a*aaaa", "aaaaa3", "ab~bbb", "ddddd2" };

    std::mt19937 random (23);
    int firstUpdate = 0;

    for (const char* arrangement : arrangements)
    {
        std::vector<Deck> decks;

        for (const char* c = arrangement; *c != '\0'; ++c)
        {
            const bool remainder = *c >= '1' && *c <= '3';
            const int count = remainder ? *c - '0' : 4;

            for (int r = 0; r < count; ++r)
            {
                const int type = *c == '*' || remainder ? (r + 2 * (int) decks.size()) % FilterType::count
                                                        : (*c - 'a') % FilterType::count;
                auto types = allOf (*c == '~' ? 1 : type);
                if (*c == '~' && r == 3)
                    std::fill (types.begin() + numSnapshots / 2, types.end(), 2);

                decks.push_back (makeDeck (random, types, firstUpdate));
                firstUpdate = (firstUpdate + 3) % 8;
            }
        }

        ASSERT_LE ((int) decks.size(), maxFilterRunsAtOnce) << arrangement;
        SCOPED_TRACE (arrangement);
        expectSameAsAlone (decks);
    }
}
