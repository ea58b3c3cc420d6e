// Presses and releases at any pace against frames of any length: the game run as the engine runs
// it (the input that came during a frame handed over at the start of the next, then the frame's
// whole fixed steps of Game::Update), every press reaching a step, however soon it is let go.
#include "GameFixture.h"

#include "combat/CommandMotion.h"

#include <fstream>
#include <map>
#include <sstream>

namespace
{
    std::string ReadCombatContent(const std::string& name)
    {
        std::ifstream file(std::string(VANDREL_SOURCE_DIR) + "/content/combat/" + name, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    struct StepMasks : GameInputHandler
    {
        std::vector<uint32_t> masks;   // one a step
        void HandleInput(InputFlags flags, int, int) override { masks.push_back(flags); }
    };

    struct TimedEvent
    {
        long long us;   // when it reaches the program
        unsigned action;
        int value;
    };

    // The engine's loop over a timeline of input, in microseconds.
    class FrameLoop
    {
    public:
        FrameLoop(Game& game, long long frameUs) : m_game(game), m_frameUs(frameUs) {}

        // Runs frames until the time is past until; each event is handed over in the first frame
        // that starts after it came. The steps run before each event was handed over go to stepsAt.
        void Run(std::vector<TimedEvent> events, long long until, std::vector<long long>& stepsAt)
        {
            size_t next = 0;
            stepsAt.assign(events.size(), -1);
            while (m_now < until)
            {
                m_now += m_frameUs;
                m_accumulated += m_frameUs;
                for (; next < events.size() && events[next].us < m_now; ++next)
                {
                    const InputEvent event{events[next].action, events[next].value};
                    stepsAt[next] = m_steps;
                    m_game.HandleAction(&event);
                }
                const long long steps = m_accumulated / kStepUs;
                m_accumulated -= steps * kStepUs;
                for (long long i = 0; i < steps; ++i, ++m_steps)
                    m_game.Update(0.01f);
            }
        }

        long long Now() const { return m_now; }
        static constexpr long long kStepUs = 10000;

    private:
        Game& m_game;
        long long m_frameUs;
        long long m_now = 0;
        long long m_accumulated = 0;
        long long m_steps = 0;
    };

    // The lengths of the runs of steps that saw the bit.
    std::vector<int> Runs(const std::vector<uint32_t>& masks, size_t from, uint32_t bit)
    {
        std::vector<int> runs;
        bool on = false;
        for (size_t i = from; i < masks.size(); ++i)
        {
            const bool set = (masks[i] & bit) != 0;
            if (set && !on)
                runs.push_back(0);
            if (set)
                ++runs.back();
            on = set;
        }
        return runs;
    }

    std::map<int, int> TakeCompleted()
    {
        std::map<int, int> count;
        for (; HasCompletedMotions(); PopCompletedMotion())
            ++count[TopCompletedAttack()];
        return count;
    }

    class QuickInput : public GameFixture
    {
    protected:
        void SetUp() override
        {
            GameFixture::SetUp();
            directory.Write("Data/AttackData.ini", ReadCombatContent("AttackData.ini"));
            directory.Write("Data/AttackMotion.ini", ReadCombatContent("AttackMotion.ini"));
            Init();
            PassTitle();
            SetFocus(FOCUS_Game);
            g_GameInput->SetHandler(&steps);
        }
        void TearDown() override
        {
            g_GameInput->SetHandler(nullptr);
            GameFixture::TearDown();
        }

        StepMasks steps;
    };

    // A tap of one control, and what its steps must show: the bit held in one run of steps, as
    // long as the steps between the press and the release handed over, or one step when none ran
    // between them; the motion it completes once (none: -1).
    struct Control
    {
        const char* name;
        unsigned action;
        uint32_t bit;
        int completes;
    };
    const Control kControls[] = {
        {"punch", ACTION_PUNCH, INPUT_PUNCH, ATK_Jab},
        {"kick", ACTION_KICK, INPUT_KICK, ATK_SnapKick},
        {"jump", ACTION_JUMP, INPUT_JUMP, -1},
        {"down", ACTION_DOWN, INPUT_DOWN, -1},
    };

    const double kFrameMs[] = {1.0, 3.4, 5.0, 10.0, 16.0, 33.0};
    // 0: press and release in one burst.
    const double kHoldMs[] = {0.0, 0.5, 2.0, 5.0, 9.0, 15.0, 40.0, 120.0};
    // Where the press comes in its frame, as a part of the frame.
    const double kPhases[] = {0.1, 0.35, 0.6, 0.85};
    // Long enough for a motion begun before to run out of its window.
    constexpr long long kIdleUs = 600000;

    long long Us(double ms) { return static_cast<long long>(ms * 1000.0 + 0.5); }

TEST_F(QuickInput, EveryTapReachesOneRunOfStepsAsLongAsItWasHeld)
{
    int quickerThanAStep = 0, acrossSteps = 0;
    for (const double frameMs : kFrameMs)
    {
        FrameLoop loop(game, Us(frameMs));
        for (const Control& control : kControls)
            for (const double holdMs : kHoldMs)
                for (const double phase : kPhases)
                {
                    const std::string name = std::string(control.name) + ", frames " + std::to_string(frameMs) +
                                             " ms, held " + std::to_string(holdMs) + " ms, phase " +
                                             std::to_string(phase);
                    std::vector<long long> handed;
                    loop.Run({}, loop.Now() + kIdleUs, handed);
                    TakeCompleted();
                    const long long press = loop.Now() + Us(frameMs * phase);
                    const size_t from = steps.masks.size();
                    loop.Run({{press, control.action, 0x80}, {press + Us(holdMs), control.action, 0}},
                             press + Us(holdMs) + 300000, handed);

                    const long long between = handed[1] - handed[0];
                    (between == 0 ? quickerThanAStep : acrossSteps) += 1;
                    const std::vector<int> expected = {static_cast<int>(between > 0 ? between : 1)};
                    EXPECT_EQ(Runs(steps.masks, from, control.bit), expected) << name;
                    if (control.completes >= 0)
                    {
                        const std::map<int, int> completed = TakeCompleted();
                        const auto found = completed.find(control.completes);
                        EXPECT_EQ(found == completed.end() ? 0 : found->second, 1) << name;
                    }
                }
    }
    // The table holds both: taps no step ran during, and presses held across steps.
    EXPECT_GT(quickerThanAStep, 100);
    EXPECT_GT(acrossSteps, 100);
}

TEST_F(QuickInput, ATapOfADirectionQuickerThanAStepStillStartsAMotion)
{
    // Hook: left, then right with punch, each within 0.4 s.
    int quickerThanAStep = 0;
    for (const double frameMs : kFrameMs)
    {
        FrameLoop loop(game, Us(frameMs));
        for (const double holdMs : kHoldMs)
            for (const double phase : kPhases)
            {
                const std::string name = "frames " + std::to_string(frameMs) + " ms, taps of " +
                                         std::to_string(holdMs) + " ms, phase " + std::to_string(phase);
                std::vector<long long> handed;
                loop.Run({}, loop.Now() + kIdleUs, handed);
                TakeCompleted();
                const long long left = loop.Now() + Us(frameMs * phase), hold = Us(holdMs);
                const long long right = left + hold + 30000, punch = right + 30000;
                const size_t from = steps.masks.size();
                loop.Run({{left, ACTION_LEFT, 0x80},
                          {left + hold, ACTION_LEFT, 0},
                          {right, ACTION_RIGHT, 0x80},
                          {punch, ACTION_PUNCH, 0x80},
                          {punch + hold, ACTION_PUNCH, 0},
                          {punch + hold + 30000, ACTION_RIGHT, 0}},
                         punch + hold + 300000, handed);

                quickerThanAStep += handed[1] == handed[0];
                EXPECT_EQ(Runs(steps.masks, from, INPUT_LEFT).size(), 1u) << name;
                EXPECT_EQ(Runs(steps.masks, from, INPUT_RIGHT).size(), 1u) << name;
                const std::map<int, int> completed = TakeCompleted();
                const auto hook = completed.find(ATK_Hook);
                EXPECT_EQ(hook == completed.end() ? 0 : hook->second, 1) << name;
            }
    }
    EXPECT_GT(quickerThanAStep, 20);
}

TEST_F(QuickInput, ATapAcrossAHeldDirectionMakesTheDiagonalForAStepThenFallsBack)
{
    // D held (seen by steps), W tapped within one frame: up-right for a step, then right again.
    FrameLoop loop(game, 3400);
    std::vector<long long> handed;
    loop.Run({{100000, ACTION_RIGHT, 0x80}}, 200000, handed);
    const size_t from = steps.masks.size();
    const long long tap = loop.Now() + 500;
    loop.Run({{tap, ACTION_UP, 0x80}, {tap, ACTION_UP, 0}}, tap + 100000, handed);
    ASSERT_EQ(handed[0], handed[1]);
    EXPECT_EQ(Runs(steps.masks, from, INPUT_UPRIGHT), std::vector<int>{1});
    for (size_t i = from; i < steps.masks.size(); ++i)
        EXPECT_TRUE(steps.masks[i] == INPUT_RIGHT || steps.masks[i] == INPUT_UPRIGHT) << steps.masks[i];
    EXPECT_EQ(steps.masks.back(), uint32_t(INPUT_RIGHT));
    EXPECT_EQ(g_GameInput->GetActionMask(), INPUT_RIGHT);
}

TEST_F(QuickInput, TwoTapsWithinOneFrameAreTwoPresses)
{
    FrameLoop loop(game, 16000);
    std::vector<long long> handed;
    loop.Run({}, kIdleUs, handed);
    TakeCompleted();
    const size_t from = steps.masks.size();
    const long long at = loop.Now() + 1000;
    loop.Run({{at, ACTION_PUNCH, 0x80}, {at, ACTION_PUNCH, 0}, {at + 2000, ACTION_PUNCH, 0x80}, {at + 2000, ACTION_PUNCH, 0}},
             at + 200000, handed);
    ASSERT_EQ(handed[0], handed[3]);
    EXPECT_EQ(Runs(steps.masks, from, INPUT_PUNCH), (std::vector<int>{1, 1}));
    EXPECT_EQ(TakeCompleted()[ATK_Jab], 2);
}
}  // namespace
