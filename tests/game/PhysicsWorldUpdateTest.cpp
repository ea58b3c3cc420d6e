/*
 * Steps the physics world directly and checks what its updates do to the entities added to it. A
 * character falls, lands and takes its model along, while a plain entity stays put; a step of zero
 * time prints a message.
 */
#include "LevelFixture.h"

#include <sstream>

using namespace LevelTest;

namespace
{
    class Crate : public Entity
    {
    public:
        explicit Crate(const D3DXVECTOR3& origin) : Entity("crate", 40, &origin, 0)
        {
            GetModel()->SetExtents(D3DXVECTOR3(8, 8, 8));
        }
        void OnTouch(Entity*) override {}
        void Update(float) override {}
    };

    class PhysicsWorldUpdateTest : public LevelFixture
    {
    };
}

TEST_F(PhysicsWorldUpdateTest, UpdateMovesEveryCharacterAndPlacesItsModel)
{
    Body* falling = new Body(1, D3DXVECTOR3(0, 0, 100));
    Crate* crate = new Crate(D3DXVECTOR3(50, 0, 100));
    for (Entity* e : std::initializer_list<Entity*>{falling, crate})
    {
        g_EntityHandler->AddEntity(e);
        physics().AddEntity(e);
    }
    // The body has 68 units to fall, from z 100 to its resting height of 32.
    for (int i = 0; i < 100; ++i)
        physics().Update(kDt);
    EXPECT_EQ(falling->state, MS_Ground);
    EXPECT_NEAR(falling->m_position.z, 32.0f, 0.1f) << "landed on the floor";
    EXPECT_EQ(*falling->GetModel()->GetPosition(), falling->m_position);
    EXPECT_EQ(crate->m_position, D3DXVECTOR3(50, 0, 100)) << "not a character: not moved";
}

TEST_F(PhysicsWorldUpdateTest, ACharacterStepWithNoTimeIsReported)
{
    Body* body = new Body(1, D3DXVECTOR3(0, 0, 40));
    g_EntityHandler->AddEntity(body);
    physics().AddEntity(body);
    std::ostringstream out;
    std::streambuf* old = std::cout.rdbuf(out.rdbuf());
    physics().Update(0.0f);
    // The old buffer goes back before out is destroyed, or std::cout would keep a dangling
    // pointer.
    std::cout.rdbuf(old);
    EXPECT_EQ(out.str(), "THIS IS NOT FUCKING GOOD\n");
}
