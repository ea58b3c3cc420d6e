#include "core/Exceptions.h"
#include "core/FpsCounter.h"
#include "core/FrameTimer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vandrel;

namespace
{
    LONGLONG g_frequency;
    LONGLONG g_count;

    BOOL FakeFrequency(LARGE_INTEGER* f) { f->QuadPart = g_frequency; return g_frequency != 0; }
    BOOL FakeCounter(LARGE_INTEGER* c) { c->QuadPart = g_count; return TRUE; }

    FrameTimer MakeTimer(LONGLONG frequency)
    {
        g_frequency = frequency;
        g_count = 1000;
        return FrameTimer(kFixedStep, CounterSource{&FakeFrequency, &FakeCounter});
    }
}

TEST(FrameTimer, NoCounterFrequencyFailsWithTheText)
{
    g_frequency = 0;
    try
    {
        FrameTimer timer(kFixedStep, CounterSource{&FakeFrequency, &FakeCounter});
        FAIL() << "no exception";
    }
    catch (const Exception& e)
    {
        EXPECT_EQ(std::string(e.what()).rfind("Hardware does not support performance counter.\nExpression '", 0), 0u)
            << e.what();
    }
}

TEST(FrameTimer, StoppedAtFirstAndWhileStopped)
{
    FrameTimer timer = MakeTimer(1000000);
    EXPECT_TRUE(timer.IsStopped());
    g_count += 500000;
    EXPECT_EQ(timer.Tick(), 0.0f);
    timer.Start();
    EXPECT_FALSE(timer.IsStopped());
    g_count += 30000;
    EXPECT_NEAR(timer.Tick(), 0.02f, 1e-6f);
    timer.Stop();
    g_count += 5000000;   // a minute away: none of it reaches the game
    EXPECT_EQ(timer.Tick(), 0.0f);
    timer.Start();
    g_count += 10001;      // the 10000 ticks kept from before plus this frame's
    EXPECT_NEAR(timer.Tick(), 0.02f, 1e-6f);
    EXPECT_EQ(timer.GetSteps(), 2u);
}

TEST(FrameTimer, HalfAStepGivesNothingAndExactlyOneStepWaits)
{
    FrameTimer timer = MakeTimer(1000000);
    timer.Start();
    g_count += 5000;
    EXPECT_EQ(timer.Tick(), 0.0f);
    EXPECT_EQ(timer.GetSteps(), 0u);
    g_count += 5000;        // accumulator exactly one step
    EXPECT_EQ(timer.Tick(), 0.0f);
    g_count += 1;
    EXPECT_NEAR(timer.Tick(), 0.01f, 1e-6f);
    EXPECT_EQ(timer.GetSteps(), 1u);
}

// With counter frequencies for which frequency x 0.01 is a whole number a step takes exactly
// 0.01 s, and subtracting 0.01 until nothing is left would run one update too many: the game runs
// exactly the whole steps the timer counted.
TEST(FrameTimer, TheGameRunsExactlyTheCountedSteps)
{
    const LONGLONG frequencies[] = {1000000, 10000000, 24000000, 1000000000, 3579545, 14318180};
    for (LONGLONG frequency : frequencies)
    {
        for (unsigned steps = 0; steps < 100; ++steps)
        {
            FrameTimer timer = MakeTimer(frequency);
            timer.Start();
            const LONGLONG perStep = static_cast<LONGLONG>(frequency * kFixedStep);
            g_count += perStep * steps + 1;
            const float dt = timer.Tick();
            ASSERT_EQ(timer.GetSteps(), steps) << frequency;
            ASSERT_EQ(FixedStepCount(dt, timer.GetSteps()), steps) << frequency << " dt " << dt;
        }
    }
}

TEST(FrameTimer, AStallOfASecondOrMoreGivesOneStep)
{
    FrameTimer timer = MakeTimer(10000000);
    timer.Start();
    g_count += 15000000;   // 1.5 s
    const float dt = timer.Tick();
    EXPECT_GE(dt, 1.0f);
    EXPECT_EQ(timer.GetSteps(), 149u);
    EXPECT_EQ(FixedStepCount(dt, timer.GetSteps()), 1u);
    EXPECT_EQ(FixedStepCount(0.0f, 0), 0u);
}

TEST(FpsCounter, FramesOverTheLastSecondOfGameTime)
{
    FpsCounter fps;
    EXPECT_EQ(fps.GetFps(), 0.0f);
    fps.Update(0.0f);
    EXPECT_EQ(fps.GetFps(), 0.0f);   // below 0.0001 s of sampled time
    fps.Update(0.00005f);
    EXPECT_EQ(fps.GetFps(), 0.0f);
    FpsCounter steady;
    for (int i = 0; i < 200; ++i)
        steady.Update(0.01f);
    EXPECT_NEAR(steady.GetFps(), 100.0f, 1.0f);
    // Frames without a whole step count as frames of length 0.
    FpsCounter mixed;
    for (int i = 0; i < 50; ++i)
    {
        mixed.Update(0.02f);
        mixed.Update(0.0f);
    }
    EXPECT_NEAR(mixed.GetFps(), 100.0f, 1.0f);
    // A stall longer than the window leaves nothing sampled.
    steady.Update(1.5f);
    EXPECT_EQ(steady.GetFps(), 0.0f);
}
