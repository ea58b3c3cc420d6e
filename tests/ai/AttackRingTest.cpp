/*
 * Checks how AttackRing hands out its six slots and where it places them around a player. Taking a
 * slot writes its index into the fighter as well as the fighter into the ring, so the tests look
 * at both sides. Positions come from a separate layout step, Update or LayoutHalfCircle, which
 * uses the number of slots taken at that moment. After fighters come or go, the layout has to run
 * again before GetSlotPosition reflects the new count.
 */
#include "FakeFighter.h"

#include "ai/AttackRing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Compares each component to within 0.001, since positions computed with sine and cosine
    // rarely match exactly.
    void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, const std::string& what)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
        EXPECT_NEAR(actual.z, expected.z, 1e-3f) << what;
    }
}

TEST(AttackRingTest, FightersTakeTheFirstFreeSlotsUntilAllSixAreTaken)
{
    AttackRing ring;
    // One fighter more than there are slots, so the last one can be refused and later take a freed
    // slot.
    FakeFighter fighters[7];
    for (int i = 0; i < AttackRing::kSlots; ++i)
    {
        EXPECT_FALSE(ring.IsFull());
        ASSERT_TRUE(ring.TakeFreeSlot(&fighters[i]));
        EXPECT_EQ(fighters[i].GetRingSlot(), i);
        EXPECT_EQ(ring.GetOccupant(i), &fighters[i]);
        EXPECT_EQ(ring.GetCount(), i + 1);
    }
    EXPECT_TRUE(ring.IsFull());
    EXPECT_FALSE(ring.TakeFreeSlot(&fighters[6]));
    EXPECT_EQ(fighters[6].GetRingSlot(), AIFighter::kNoRingSlot);

    // A freed slot is the next one taken.
    ring.FreeSlot(2);
    EXPECT_EQ(fighters[2].GetRingSlot(), AIFighter::kNoRingSlot);
    EXPECT_EQ(ring.GetOccupant(2), nullptr);
    EXPECT_EQ(ring.GetCount(), 5);
    ASSERT_TRUE(ring.TakeFreeSlot(&fighters[6]));
    EXPECT_EQ(fighters[6].GetRingSlot(), 2);
}

TEST(AttackRingTest, ASlotIsTakenOnlyWhenFreeAndFreeingNoSlotOrAFreeOneChangesNothing)
{
    AttackRing ring;
    FakeFighter first, second;
    EXPECT_TRUE(ring.TakeSlot(&first, 4));
    EXPECT_FALSE(ring.TakeSlot(&second, 4));
    // The valid indices are 0 to 5, so 6 and -1 lie just outside at either end.
    EXPECT_FALSE(ring.TakeSlot(&second, 6));
    EXPECT_FALSE(ring.TakeSlot(&second, -1));
    EXPECT_EQ(second.GetRingSlot(), AIFighter::kNoRingSlot);
    EXPECT_EQ(ring.GetCount(), 1);

    // Index 3 is inside the ring but free, while the others name no slot; the fighter in slot 4
    // must keep its place through all of them.
    for (int index : {-1, 3, 6, static_cast<int>(AIFighter::kNoRingSlot)})
    {
        ring.FreeSlot(index);
        EXPECT_EQ(ring.GetCount(), 1) << index;
        EXPECT_EQ(first.GetRingSlot(), 4);
    }
    ring.FreeSlot(4);
    ring.FreeSlot(4);
    EXPECT_EQ(ring.GetCount(), 0);

    // The ring is empty again, so these two take slots 0 and 1, the ones checked after Clear.
    ring.TakeFreeSlot(&first);
    ring.TakeFreeSlot(&second);
    ring.Clear();
    EXPECT_EQ(ring.GetCount(), 0);
    EXPECT_EQ(ring.GetOccupant(0), nullptr);
    EXPECT_EQ(ring.GetOccupant(1), nullptr);
}

TEST(AttackRingTest, TheSlotsSpreadEvenlyAroundThePlayerForOneToSixFighters)
{
    const D3DXVECTOR3 player(50.0f, -20.0f, 32.0f);
    for (int count = 0; count <= AttackRing::kSlots; ++count)
    {
        AttackRing ring;
        FakeFighter fighters[AttackRing::kSlots];
        for (int i = 0; i < count; ++i)
            ring.TakeFreeSlot(&fighters[i]);
        ring.Update(100.0f, AttackRing::kFullCircle, player);
        // An empty ring is laid out as if it held one fighter, which avoids a division by zero in
        // the expected angle.
        const int n = count > 0 ? count : 1;
        for (int i = 0; i < AttackRing::kSlots; ++i)
        {
            // All six slots get a position, taken or not, and those past the count wrap around the
            // circle. With 4 fighters slot 1 is at 90 degrees, or (50, 80, 32), and slot 4 falls
            // on slot 0.
            const double angle = i * 2.0 * M_PI / n;
            D3DXVECTOR3 position;
            ASSERT_TRUE(ring.GetSlotPosition(&position, i));
            ExpectNear(position,
                       player + D3DXVECTOR3(float(100.0 * std::cos(angle)), float(100.0 * std::sin(angle)), 0.0f),
                       std::to_string(count) + " fighters, slot " + std::to_string(i));
        }
    }
}

TEST(AttackRingTest, TwoFightersStandOppositeAndTheOneLeftMovesToPlusXWhenTheOtherGoes)
{
    AttackRing ring;
    FakeFighter first, second;
    ring.TakeFreeSlot(&first);
    ring.TakeFreeSlot(&second);
    const D3DXVECTOR3 player(0.0f, 0.0f, 0.0f);
    ring.Update(100.0f, AttackRing::kFullCircle, player);
    D3DXVECTOR3 position;
    ring.GetSlotPosition(&position, 0);
    ExpectNear(position, D3DXVECTOR3(100, 0, 0), "slot 0 of 2");
    ring.GetSlotPosition(&position, 1);
    ExpectNear(position, D3DXVECTOR3(-100, 0, 0), "slot 1 of 2");

    // The second fighter keeps slot 1, but with a count of 1 the step becomes a full turn, so slot
    // 1 comes round to plus X.
    ring.FreeSlot(first.GetRingSlot());
    ring.Update(100.0f, AttackRing::kFullCircle, player);
    ring.GetSlotPosition(&position, second.GetRingSlot());
    ExpectNear(position, D3DXVECTOR3(100, 0, 0), "slot 1 of 1");
}

TEST(AttackRingTest, TheHalfCircleStepsByPiOverTheCount)
{
    AttackRing ring;
    FakeFighter fighters[4];
    for (FakeFighter& fighter : fighters)
        ring.TakeFreeSlot(&fighter);
    // Four fighters give a step of 45 degrees, so slot 2 is at 90 and slot 4 at 180. Slot 4 is
    // free and still has a position.
    ring.LayoutHalfCircle(10.0f, D3DXVECTOR3(0, 0, 5));
    D3DXVECTOR3 position;
    ring.GetSlotPosition(&position, 2);
    ExpectNear(position, D3DXVECTOR3(0, 10, 5), "slot 2 of 4");
    ring.GetSlotPosition(&position, 4);
    ExpectNear(position, D3DXVECTOR3(-10, 0, 5), "slot 4 of 4");
}

TEST(AttackRingTest, ASlotIndexOutsideTheRingHasNoPosition)
{
    AttackRing ring;
    // Recognisable values, to show that a failed lookup leaves the output untouched.
    D3DXVECTOR3 position(1, 2, 3);
    EXPECT_FALSE(ring.GetSlotPosition(&position, AIFighter::kNoRingSlot));
    EXPECT_FALSE(ring.GetSlotPosition(&position, -1));
    EXPECT_EQ(position, D3DXVECTOR3(1, 2, 3));
}
