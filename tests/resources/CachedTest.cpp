/*
 * Runs a small counting type through the name-keyed object cache, and pins three entries of the
 * palette that turns indices into colours. The cache belongs to the type and not to a test, so the
 * fixture empties it after each cache test. Purging takes two calls in order: a mark pass, then a
 * purge that drops what nobody asked for in between.
 */
#include "graphics/Cached.h"
#include "graphics/QuakePalette.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
    struct Probe : Vandrel::Cached<Probe>
    {
        // s_alive falls when a probe is destroyed and s_made does not. Both carry over between
        // tests, so compare them with an earlier reading.
        static inline int s_alive = 0;
        static inline int s_made = 0;

        static inline bool s_sawGuard = false;

        explicit Probe(const char* name)
        {
            s_sawGuard = IsConstructing();
            // Throwing before the counters change keeps them right, since the destructor does not
            // run for an object whose constructor threw.
            if (String(name) == "broken")
                throw std::runtime_error("cannot load");
            ++s_alive;
            ++s_made;
        }
        ~Probe() { --s_alive; }
    };

    class CachedTest : public ::testing::Test
    {
    protected:
        void TearDown() override { Probe::Clear(); }
    };

TEST_F(CachedTest, OneObjectPerNameAndNamesAreCaseSensitive)
{
    Probe* wall = Probe::Get("wall", false);
    EXPECT_EQ(Probe::Get("wall", false), wall);
    EXPECT_NE(Probe::Get("Wall", false), wall);
    EXPECT_EQ(Probe::Count(), 2u);
}

TEST_F(CachedTest, PurgeDropsWhatTheLevelDidNotAskForAgain)
{
    Probe* old = Probe::Get("old", false);
    Probe* revived = Probe::Get("revived", false);
    Probe* kept = Probe::Get("kept", true);
    const int alive = Probe::s_alive;

    Probe::MarkUnused();
    // State 2 is marked for purging, 1 is kept, and 0 is in use.
    EXPECT_EQ(old->GetCacheState(), 2u);
    EXPECT_EQ(kept->GetCacheState(), 1u);
    EXPECT_EQ(Probe::Get("revived", false), revived);
    EXPECT_EQ(revived->GetCacheState(), 0u);
    EXPECT_EQ(Probe::Get("kept", false), kept);
    Probe::PurgeMarked();

    EXPECT_EQ(Probe::Count(), 2u);
    EXPECT_EQ(Probe::s_alive, alive - 1);
    EXPECT_EQ(kept->GetCacheState(), 1u);

    // Kept stays kept through later passes, even when asked for without keep.
    Probe::MarkUnused();
    Probe::PurgeMarked();
    EXPECT_EQ(Probe::Count(), 1u);
    EXPECT_EQ(Probe::Get("kept", false), kept);
}

TEST_F(CachedTest, AFailedConstructionLeavesNothingAndTheGuardClear)
{
    EXPECT_THROW(Probe::Get("broken", true), std::runtime_error);
    EXPECT_EQ(Probe::Count(), 0u);
    EXPECT_TRUE(Probe::s_sawGuard);
    EXPECT_FALSE(Probe::IsConstructing());
    // The next lookup constructs normally (the misuse guard was cleared).
    const int made = Probe::s_made;
    EXPECT_NE(Probe::Get("fine", false), nullptr);
    EXPECT_EQ(Probe::s_made, made + 1);
}

TEST(QuakePalette, PinnedEntries)
{
    EXPECT_EQ(Vandrel::QuakePaletteColour(0), 0xFF000000u);
    EXPECT_EQ(Vandrel::QuakePaletteColour(1), 0xFF0F0F0Fu);
    EXPECT_EQ(Vandrel::QuakePaletteColour(255), 0xFF9F5B53u);
}
}  // namespace
