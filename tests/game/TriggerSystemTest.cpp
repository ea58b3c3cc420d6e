/*
 * Exercises the trigger store through the level fixture: triggers are added with a mask, an owner
 * and a life, aged and moved by Update, and handed by Offer to a receiver that gives a mask and an
 * id. Add puts one in and reads its serial back, Find looks the serial up again, and Offered
 * collects the texts that get past Offer's filters, in the order offered. An Update may delete a
 * trigger, so the tests call Find again after each one and keep no pointer across it.
 */
#include "LevelFixture.h"

using namespace LevelTest;

namespace
{
    class TriggerSystemTest : public LevelFixture
    {
    protected:
        // Reads the serial from the last entry, since AddTrigger returns the counter after it. All
        // triggers added here share kKey; a helper that varied the key would have to check that
        // the newest still comes last.
        int Add(int mask, int owner, float life, float radius = 0.0f, bool follow = false, const char* text = "t",
                D3DXVECTOR3 position = D3DXVECTOR3(0, 0, 0))
        {
            triggers().AddTrigger(mask, TriggerSystem::kKey, owner, &position, radius, life, follow, text);
            return std::prev(triggers().GetTriggers().end())->second->m_id;
        }
        const Trigger* Find(int id) const
        {
            for (const auto& entry : triggers().GetTriggers())
                if (entry.second->m_id == id)
                    return entry.second;
            return nullptr;
        }
        // The texts of the triggers that Offer hands to a receiver with this mask and owner id.
        std::string Offered(int mask, int owner, const D3DXVECTOR3* at = nullptr)
        {
            std::string seen;
            // Left empty when no position is given, so Offer then filters by mask and owner alone
            // and the radius plays no part.
            std::function<bool(const Trigger&)> accept;
            if (at)
                accept = [at](const Trigger& t) { return t.Reaches(*at); };
            // Answering false means "not handled", which keeps Offer going through the remaining
            // triggers; true would end the list at the first one.
            triggers().Offer(mask, owner, accept, [&seen](const Trigger& t) {
                seen += t.m_text.ToStd() + ";";
                return false;
            });
            return seen;
        }
    };

TEST_F(TriggerSystemTest, SerialsCountFromZeroAndAddReturnsTheCounterAfterIt)
{
    const D3DXVECTOR3 origin(0, 0, 0);
    EXPECT_EQ(triggers().AddTrigger(1, 100, 5, &origin, 0, 1, false, "a"), 1);
    EXPECT_EQ(triggers().AddTrigger(1, 100, 5, &origin, 0, 1, false, "b"), 2);
    EXPECT_EQ(triggers().GetTriggers().begin()->second->m_id, 0);
}

TEST_F(TriggerSystemTest, ShortTriggersAgeOutAfterTheirDeliveryStepAndPermanentOnesNeverAge)
{
    const int shortId = Add(TRIG_DoorTarget, 1, 0.01f);
    const int permanentId = Add(TRIG_Player, 2, Trigger::kPermanent);
    triggers().Update(kDt);
    ASSERT_NE(Find(shortId), nullptr) << "aged to zero, still there for this step's delivery";
    EXPECT_LE(Find(shortId)->m_life, 0.0f);
    triggers().Update(kDt);
    EXPECT_EQ(Find(shortId), nullptr);
    for (int i = 0; i < 100; ++i)
        triggers().Update(kDt);
    ASSERT_NE(Find(permanentId), nullptr);
    // Compared exactly: Update must leave the permanent value as it is, not count down from it.
    EXPECT_EQ(Find(permanentId)->m_life, Trigger::kPermanent);
    triggers().Clear();
    EXPECT_TRUE(triggers().GetTriggers().empty());
}

TEST_F(TriggerSystemTest, AFollowingTriggerTakesItsOwnersPositionEachStep)
{
    Body* owner = new Body(12, D3DXVECTOR3(10, 20, 30));
    g_EntityHandler->AddEntity(owner);
    const int id = Add(TRIG_Player, 12, Trigger::kPermanent, 1e19f, true);
    const int still = Add(TRIG_Player, 13, Trigger::kPermanent, 1e19f, true, "ownerless", D3DXVECTOR3(1, 1, 1));
    triggers().Update(kDt);
    EXPECT_EQ(Find(id)->m_position, D3DXVECTOR3(10, 20, 30));
    // Only the model is moved; the trigger must pick up the new place from there at the next step.
    owner->GetModel()->SetPosition(D3DXVECTOR3(-5, 0, 0));
    triggers().Update(kDt);
    EXPECT_EQ(Find(id)->m_position, D3DXVECTOR3(-5, 0, 0));
    EXPECT_EQ(Find(still)->m_position, D3DXVECTOR3(1, 1, 1)) << "no owner entity: it stays";
}

TEST_F(TriggerSystemTest, OfferSkipsOtherMasksAndTheReceiversOwnTriggers)
{
    Add(TRIG_Player, 1, 1.0f, 0, false, "player");
    Add(TRIG_DoorTarget, 1, 1.0f, 0, false, "door-from-1");
    Add(TRIG_DoorTarget, 2, 1.0f, 0, false, "door-from-2");
    EXPECT_EQ(Offered(TRIG_DoorTarget, 1), "door-from-2;");
    EXPECT_EQ(Offered(TRIG_DoorTarget, 3), "door-from-1;door-from-2;");
    // Receiver 9 owns none of the three, so either mask bit is enough and all arrive in the order
    // added.
    EXPECT_EQ(Offered(TRIG_DoorTarget | TRIG_Player, 9), "player;door-from-1;door-from-2;");
}

TEST_F(TriggerSystemTest, OfferStopsAtTheFirstHandledTrigger)
{
    Add(TRIG_DoorTarget, 1, 1.0f, 0, false, "a");
    Add(TRIG_DoorTarget, 1, 1.0f, 0, false, "b");
    Add(TRIG_DoorTarget, 1, 1.0f, 0, false, "c");
    std::string seen;
    const Trigger* taken = triggers().Offer(TRIG_DoorTarget, 0, nullptr, [&seen](const Trigger& t) {
        seen += t.m_text.ToStd();
        return t.m_text == "b";
    });
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->m_text, "b");
    EXPECT_EQ(seen, "ab");
}

TEST_F(TriggerSystemTest, TheRadiusIsComparedWithTheSquaredDistance)
{
    // The radius is held as a square: 100 reaches 10 units. (6, 8, 0) gives 36 + 64 = 100 and
    // still counts, 10.01 gives about 100.2 and does not. The row at 50 would pass if 100 were
    // compared with the plain distance.
    Add(TRIG_Player, 1, 1.0f, 100.0f, false, "r100");
    const struct
    {
        D3DXVECTOR3 at;
        bool reached;
    } cases[] = {
        {{10, 0, 0}, true}, {{0, 0, -10}, true}, {{10.01f, 0, 0}, false}, {{6, 8, 0}, true}, {{50, 0, 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Offered(TRIG_Player, 0, &c.at), c.reached ? "r100;" : "") << c.at.x << " " << c.at.y << " " << c.at.z;
}

TEST_F(TriggerSystemTest, RemoveTriggerDeletesOnlyThatSerial)
{
    const int a = Add(TRIG_Player, 1, 1.0f);
    const int b = Add(TRIG_Player, 1, 1.0f);
    triggers().RemoveTrigger(a);
    // A serial that no trigger has is ignored.
    triggers().RemoveTrigger(1234);
    EXPECT_EQ(Find(a), nullptr);
    EXPECT_NE(Find(b), nullptr);
}
}  // namespace
