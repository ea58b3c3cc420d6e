/*
 * Feeds changes of the input mask, each with its elapsed time, to motion trackers and checks how
 * far they get, when they expire and what they leave in the global queue of completed motions. The
 * fixture loads small attack and motion tables from text and makes the queue; Run then drives a
 * single tracker, while later tests drive a manager that steps a list of them. The attack table
 * supplies the priorities that order the queue, the motion table the required inputs and time
 * windows. The last tests cover the text form of a motion: reading it, refusing bad records and
 * writing it back.
 */
#include "CombatDataFixture.h"
#include "StreamCapture.h"

#include "combat/CommandMotionManager.h"

#include "IConsoleFunc.h"

#include <sstream>

namespace
{
    const InputFlags kNone = InputFlags(0);
    // Flags joined with | give an integer, so the cast is needed to pass combinations, and it also
    // lets a test pass masks such as 0xFFFF.
    InputFlags Mask(uint32_t bits) { return static_cast<InputFlags>(bits); }

    // Priorities: Jab 1, Snap Kick 2, Reverse 13, Dash 11, Air Dash 12.
    const char* const kAttacks = "Jab=1 10 0 0 1 0 0.2 0.6 0 150 0 0 0 0 -1\n"
                                 "Reverse=3 20 0 0 13 0 0.35 0.9 0 400 0 0 0 0 -1\n"
                                 "Snap Kick=9 12 0 0 2 0 0.25 0.7 0 150 1 0 0 0 -1\n"
                                 "Side Kick=11 22 0 0 14 0 0.4 0.9 0 400 1 0 0 0 -1\n"
                                 "Dash=22 0 0 0 11 0 0.15 0.5 0 100 2 0 0 0 -1\n"
                                 "Air Dash=23 0 0 0 12 0 0.1 0.4 0 300 2 1 0 0 -1\n";
    // A value holds the attack, the window in seconds, the single flag, the required masks in
    // order and a closing -1. The Reverse wants 2 (down), 128 (down-right) and then 264, which is
    // right (8) with punch (256). Attacks left out, such as the Hook, get a template without
    // inputs.
    const char* const kMotions = "Jab=1 0.5 1 256 -1\n"
                                 "Reverse=3 0.5 0 2 128 264 -1\n"
                                 "Snap Kick=9 0.5 1 512 -1\n"
                                 "Dash=22 0.3 0 1 1 -1\n"
                                 "Air Dash=23 0.3 0 1 1 -1\n";
}

class CommandMotionTest : public CombatDataFixture
{
protected:
    // Trackers push into the global queue when they complete, so it must exist before a test steps
    // one.
    void SetUp() override
    {
        CombatDataFixture::SetUp();
        LoadAttacks(kAttacks);
        LoadMotions(kMotions);
        g_CompletedMotions = new CompletedMotionQueue();
    }

    // One change of input: the new mask and the seconds that passed before it.
    struct Change
    {
        uint32_t mask;
        float elapsed;
    };

    // Feeds the changes to a fresh tracker; the step it reached, or -1 once it expired.
    int Run(AttackId attack, std::initializer_list<Change> changes, bool* completed = nullptr)
    {
        CommandMotion tracker(attack);
        for (const Change& change : changes)
        {
            bool expired = false;
            bool advanced = false;
            const size_t before = g_CompletedMotions->size();
            tracker.Step(Mask(change.mask), change.elapsed, expired, advanced);
            // A completed motion ends its tracker as well, so a result of -1 does not tell success
            // from failure; this flag does. It must be written before the early return below, or
            // the completing change would be lost. Later changes overwrite it, and without changes
            // it keeps the caller's value.
            if (completed)
                *completed = g_CompletedMotions->size() > before;
            if (expired)
                return -1;
        }
        return tracker.m_step;
    }
};

TEST_F(CommandMotionTest, MatchingNeedsEveryBitOfTheRequiredMask)
{
    // Extra input bits do no harm: right, punch and kick together still match right with punch.
    // Down-right is a flag of its own, not down plus right, so it fails where right is required. A
    // required mask of 0 matches nothing, not even the input 0.
    const struct
    {
        uint32_t input;
        uint32_t required;
        bool matches;
    } cases[] = {
        {INPUT_DOWN, INPUT_DOWN, true},
        {INPUT_DOWN | INPUT_PUNCH, INPUT_DOWN, true},
        {INPUT_RIGHT | INPUT_PUNCH, INPUT_RIGHT | INPUT_PUNCH, true},
        {INPUT_RIGHT | INPUT_PUNCH | INPUT_KICK, INPUT_RIGHT | INPUT_PUNCH, true},
        {INPUT_DOWNRIGHT | INPUT_PUNCH, INPUT_RIGHT | INPUT_PUNCH, false},
        {INPUT_PUNCH, INPUT_RIGHT | INPUT_PUNCH, false},
        {INPUT_UP, INPUT_DOWN, false},
        {0, 0, false},
        {0xFFFF, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.input << " for " << c.required);
        EXPECT_EQ(c.matches, CommandMotion::MatchInput(Mask(c.input), Mask(c.required)));
    }
}

TEST_F(CommandMotionTest, TheReverseMotionThroughWrongNeutralAndLateInputs)
{
    const uint32_t D = INPUT_DOWN, DR = INPUT_DOWNRIGHT, RP = INPUT_RIGHT | INPUT_PUNCH, P = INPUT_PUNCH;
    const uint32_t U = INPUT_UP, L = INPUT_LEFT;
    // The window is 0.5 s and runs from the last match: 0.3 + 0.3 = 0.6 expires, while 0.45 twice
    // passes because the match in between starts it again. Misses are counted up to the third, so
    // down, up, left, up fails, but the match on down-right clears the count and allows two more.
    // Neutral and punch alone are no misses. Time and misses count only once the first input has
    // matched, which is why 9 s pass unpunished at step 0.
    const struct
    {
        const char* what;
        std::initializer_list<Change> changes;
        int step;   // -1: expired
        bool completed;
    } cases[] = {
        {"the motion", {{D, 0.1f}, {DR, 0.1f}, {RP, 0.1f}}, -1, true},
        {"down-right with punch is a wrong input", {{D, 0.1f}, {DR, 0.1f}, {DR | P, 0.1f}}, 2, false},
        {"a wrong input, then the right one", {{D, 0.1f}, {DR, 0.1f}, {DR | P, 0.1f}, {RP, 0.1f}}, -1, true},
        {"punch alone is not wrong", {{D, 0.1f}, {DR, 0.1f}, {P, 0.1f}, {RP, 0.1f}}, -1, true},
        {"neutral is not wrong", {{D, 0.1f}, {0, 0.05f}, {0, 0.05f}, {0, 0.05f}, {DR, 0.05f}}, 2, false},
        {"two wrong directions are tolerated", {{D, 0.1f}, {U, 0.05f}, {L, 0.05f}, {DR, 0.05f}, {RP, 0.05f}}, -1, true},
        {"the third wrong direction ends it", {{D, 0.1f}, {U, 0.05f}, {L, 0.05f}, {U, 0.05f}}, -1, false},
        {"a match forgives earlier misses", {{D, 0.1f}, {U, 0.05f}, {L, 0.05f}, {DR, 0.05f}, {U, 0.05f}, {L, 0.05f}},
         2, false},
        {"nothing fails before the first input", {{U, 0.1f}, {L, 0.1f}, {U, 9.0f}, {D, 9.0f}}, 1, false},
        {"a pause longer than the window", {{D, 0.1f}, {DR, 0.6f}}, -1, false},
        {"the window is summed over the changes", {{D, 0.1f}, {0, 0.3f}, {DR, 0.3f}}, -1, false},
        {"the window starts again after a match", {{D, 0.1f}, {DR, 0.45f}, {RP, 0.45f}}, -1, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        bool completed = false;
        EXPECT_EQ(c.step, Run(ATK_Reverse, c.changes, &completed));
        EXPECT_EQ(c.completed, completed);
        // The queue is shared by the cases, so a completed Reverse is taken out before the next
        // one runs.
        while (HasCompletedMotions())
            PopCompletedMotion();
    }
}

TEST_F(CommandMotionTest, CompletionPushesThePriorityAndPrintsTheName)
{
    TestSupport::StreamCapture out(std::cout);
    EXPECT_EQ(-1, Run(ATK_Jab, {{INPUT_PUNCH, 0.1f}}));
    EXPECT_EQ("Completed: Jab\n", out.Text());
    ASSERT_EQ(1u, g_CompletedMotions->size());
    // The 1 is the Jab's priority, the fifth value of its line in kAttacks, not its attack number,
    // which happens to be 1 too.
    EXPECT_EQ(1, g_CompletedMotions->top().m_priority);
    EXPECT_EQ(ATK_Jab, TopCompletedAttack());
}

TEST_F(CommandMotionTest, TheAirDashTrackerPrintsEveryStep)
{
    TestSupport::StreamCapture out(std::cout);
    // The Air Dash wants up twice, so neither left nor neutral matches; the line is printed for a
    // step that gets nowhere as well.
    Run(ATK_AirDash, {{INPUT_LEFT, 0.1f}, {0, 0.1f}});
    EXPECT_EQ("Updating: Air Dash\nUpdating: Air Dash\n", out.Text());
}

TEST_F(CommandMotionTest, AMotionWithoutInputsNeverMatchesNorCompletes)
{
    // "Hook" is missing from the file: its template has no inputs.
    EXPECT_TRUE(g_AttackMotions[ATK_Hook].m_inputs.empty());
    // Even 0xFFFF finds nothing to match, and the 5 s do not expire the tracker because it never
    // leaves step 0.
    EXPECT_EQ(0, Run(ATK_Hook, {{INPUT_PUNCH, 0.1f}, {0, 0.1f}, {INPUT_LEFT, 0.1f}, {0xFFFF, 5.0f}}));
    EXPECT_FALSE(HasCompletedMotions());
}

TEST_F(CommandMotionTest, TheQueueEmptiesToIdle)
{
    EXPECT_EQ(ATK_Idle, TopCompletedAttack());
    PopCompletedMotion();   // nothing to pop
    EXPECT_FALSE(HasCompletedMotions());
    CommandMotion outside;
    // Attack numbers run from 0 for idle to 23 for the Air Dash, so 24 is the first one outside
    // the table. Such a tracker and a null pointer are both refused with false, and nothing is
    // queued.
    outside.m_attack = 24;
    EXPECT_FALSE(PushCompletedMotion(&outside));
    EXPECT_FALSE(PushCompletedMotion(nullptr));
}

TEST_F(CommandMotionTest, TheManagerKeepsAFreshTrackerForEveryAttack)
{
    CommandMotionManager manager;
    // One tracker for each attack from 1 to 23, in order of number; idle has none.
    ASSERT_EQ(23u, manager.GetTrackers().size());
    int attack = ATK_Jab;
    for (const CommandMotion* tracker : manager.GetTrackers())
        EXPECT_EQ(attack++, tracker->m_attack);

    // Starting the Reverse adds a step-0 copy at the end; a late second input ends the attempt
    // and removes it, and the copy starts a new attempt at once.
    manager.Update(Mask(INPUT_DOWN), 0.1f);
    ASSERT_EQ(24u, manager.GetTrackers().size());
    EXPECT_EQ(ATK_Reverse, manager.GetTrackers().back()->m_attack);
    EXPECT_EQ(0, manager.GetTrackers().back()->m_step);
    // Neutral is no miss; it is the 0.6 s, beyond the window of 0.5 s, that ends the attempt.
    manager.Update(kNone, 0.6f);
    EXPECT_EQ(23u, manager.GetTrackers().size());
    manager.Update(Mask(INPUT_DOWN), 0.1f);
    manager.Update(Mask(INPUT_DOWNRIGHT), 0.1f);
    manager.Update(Mask(INPUT_RIGHT | INPUT_PUNCH), 0.1f);
    // Reverse and Jab completed in the same update; Reverse is on top.
    EXPECT_EQ((std::vector<AttackId>{ATK_Reverse, ATK_Jab}), DrainCompleted());
    EXPECT_EQ(23u, manager.GetTrackers().size());
}

TEST_F(CommandMotionTest, SingleInputMotionsCompleteOnEveryMatchingChange)
{
    CommandMotionManager manager;
    for (int i = 0; i < 3; ++i)
    {
        manager.Update(Mask(INPUT_PUNCH), 0.1f);
        manager.Update(kNone, 0.1f);
    }
    // Three separate punches complete the Jab three times. Punch with kick then matches both the
    // Jab's mask and the Snap Kick's, which makes 3 + 2 = 5, and the Snap Kick's priority of 2
    // puts it above the Jabs. Single motions leave the tracker count at 23.
    manager.Update(Mask(INPUT_PUNCH | INPUT_KICK), 0.1f);
    EXPECT_EQ(5, static_cast<int>(g_CompletedMotions->size()));
    EXPECT_EQ(ATK_SnapKick, TopCompletedAttack());
    EXPECT_EQ(23u, manager.GetTrackers().size());
}

TEST_F(CommandMotionTest, AnExpiredTrackerDoesNotHideTheNextOne)
{
    // Dash and Air Dash start together; both attempts expire in the same update, each removed
    // and neither skipping the tracker after it.
    CommandMotionManager manager;
    // Both motions begin with up, so each adds its fresh copy: 23 + 2 = 25. The trackers of 22 and
    // 23 are neighbours in the list, where removing one while walking it could pass over the
    // other.
    manager.Update(Mask(INPUT_UP), 0.1f);
    EXPECT_EQ(25u, manager.GetTrackers().size());
    manager.Update(kNone, 1.0f);
    EXPECT_EQ(23u, manager.GetTrackers().size());
    manager.Update(Mask(INPUT_UP), 0.1f);
    // The second up comes 0.1 + 0.1 = 0.2 s after the first, inside the window of 0.3 s, so both
    // complete; priority 12 places the Air Dash before the Dash with 11.
    manager.Update(kNone, 0.1f);
    manager.Update(Mask(INPUT_UP), 0.1f);
    EXPECT_EQ((std::vector<AttackId>{ATK_AirDash, ATK_Dash}), DrainCompleted());
}

TEST_F(CommandMotionTest, DisplayInputBufferPrintsKeypadNotationAndEmpties)
{
    CommandMotionManager manager;
    ASSERT_NE(nullptr, engine.Function("DisplayInputBuffer"));
    // Directions print as digits of the number pad, with P and K added for punch and kick. Neutral
    // prints 5, but a lone punch prints P without the 5. Strafe and jump have no sign of their
    // own, so strafe alone gives 5 and jump with up gives 8.
    for (uint32_t mask : std::initializer_list<uint32_t>{INPUT_DOWN, INPUT_DOWNRIGHT, INPUT_RIGHT | INPUT_PUNCH, 0u, INPUT_PUNCH,
                          INPUT_UPLEFT | INPUT_KICK, INPUT_STRAFE, INPUT_JUMP | INPUT_UP})
        manager.Update(Mask(mask), 0.1f);
    EXPECT_EQ(8u, manager.GetInputBuffer().size());
    {
        TestSupport::StreamCapture out(std::cout);
        EXPECT_EQ("", engine.Function("DisplayInputBuffer")->Execute(""));
        EXPECT_EQ("2 3 6P 5 P 7K 5 8 \n\n", out.Text());
    }
    EXPECT_TRUE(manager.GetInputBuffer().empty());
    TestSupport::StreamCapture out(std::cout);
    manager.DisplayInputBuffer();
    EXPECT_EQ("\n\n", out.Text());
}

TEST_F(CommandMotionTest, TheConsoleFunctionGoesWithTheManager)
{
    {
        // The function works on this manager's buffer, so it must leave the console when the
        // manager is destroyed at the end of this block.
        CommandMotionManager manager;
        EXPECT_NE(nullptr, engine.Function("DisplayInputBuffer"));
    }
    EXPECT_EQ(nullptr, engine.Function("DisplayInputBuffer"));
}

TEST_F(CommandMotionTest, AttacksOfACategoryInOrder)
{
    AttackId found = ATK_Idle;
    EXPECT_TRUE(GetAttackOfCategory(1, 0, found));
    EXPECT_EQ(ATK_SnapKick, found);
    // The second argument counts from 0 within the category. The Side Kick is found although
    // kMotions has no line for it, so inputs are not needed for this lookup.
    EXPECT_TRUE(GetAttackOfCategory(1, 1, found));
    EXPECT_EQ(ATK_SideKick, found);
    EXPECT_FALSE(GetAttackOfCategory(1, 2, found));
    EXPECT_FALSE(GetAttackOfCategory(5, 0, found));
    FreeAttackMotions();
    // The attack data is still loaded here, yet the lookup fails once the motion table is gone.
    EXPECT_FALSE(GetAttackOfCategory(1, 0, found));
}

using MotionFileTest = CombatDataFixture;

TEST_F(MotionFileTest, ValuesReadOrGiveTheDefaultRecord)
{
    // A value is taken whole or not at all: without the closing -1, even the readable 3 and 0.4
    // are dropped for the default of attack -1, window 1, single and no inputs. Any refused case
    // must therefore show none of its own numbers.
    const struct
    {
        const char* what;
        std::string value;
        int attack;
        float window;
        bool single;
        std::vector<InputFlags> inputs;
    } cases[] = {
        {"a motion", "3 0.4 0 2 128 264 -1", 3, 0.4f, false, {INPUT_DOWN, INPUT_DOWNRIGHT, Mask(264)}},
        {"a flag of 2 is set", "3 0.4 2 2 -1", 3, 0.4f, true, {INPUT_DOWN}},
        {"no -1", "3 0.4 0 2 128", -1, 1.0f, true, {}},
        {"a word", "3 0.4 0 2 down -1", -1, 1.0f, true, {}},
        {"too short", "3", -1, 1.0f, true, {}},
        {"longer than the read buffer", "3 0.4 0 2" + std::string(600, ' ') + " -1", -1, 1.0f, true, {}},
        {"an attack outside the table", "24 0.4 0 2 -1", -1, 1.0f, true, {}},
        {"a negative attack", "-3 0.4 0 2 -1", -1, 1.0f, true, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LoadMotions("Reverse=" + c.value + "\n");
        const CommandMotion& motion = g_AttackMotions[ATK_Reverse];
        EXPECT_EQ(c.attack, motion.m_attack);
        EXPECT_FLOAT_EQ(c.window, motion.m_window);
        EXPECT_EQ(c.single, motion.m_single);
        EXPECT_EQ(c.inputs, motion.GetInputs());
        EXPECT_EQ(0, motion.m_step);
        EXPECT_EQ(0, motion.m_misses);
    }
}

TEST_F(MotionFileTest, AnOutOfRangeAttackIsRefusedWithAWarning)
{
    TestSupport::CerrCapture errors;
    LoadMotions("Jab=31 0.5 1 256 -1\n");
    EXPECT_NE(std::string::npos, errors.Text().find("\"Jab\" enters the attack 31"));
    EXPECT_TRUE(g_AttackMotions[ATK_Jab].m_inputs.empty());
}

TEST_F(MotionFileTest, TheTextFormRoundTrips)
{
    const CommandMotion defaults;
    std::ostringstream text;
    // Without inputs, only the closing -1 follows the two tabs.
    text << defaults;
    EXPECT_EQ("-1 1 1 \t\t-1\n", text.str());
    CommandMotion motion;
    motion.m_attack = 3;
    motion.m_window = 0.45f;
    motion.m_single = false;
    motion.m_inputs = {INPUT_DOWN, Mask(264)};
    std::ostringstream written;
    written << motion;
    EXPECT_EQ("3 0.45 0 \t\t2 264 -1\n", written.str());
    std::istringstream in(written.str());
    CommandMotion read;
    ASSERT_TRUE(in >> read);
    std::ostringstream again;
    again << read;
    // Comparing the two texts covers attack, window, flag and inputs at once, as each of them is
    // written out.
    EXPECT_EQ(written.str(), again.str());
}
