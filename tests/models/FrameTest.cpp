// The frame tree's walks that need no device: the oriented-box overlap, the order in which
// touching bones are reported, bone boxes through the matrices, and unlinking another model's tree.
#include "models/Frame.h"
#include "models/LoadUserData.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vandrel;

namespace
{
    OrientedBox Box(D3DXVECTOR3 centre, D3DXVECTOR3 extents, float turnZ = 0.0f)
    {
        OrientedBox b{};
        b.centre = centre;
        b.extents = extents;
        b.axes[0] = D3DXVECTOR3(std::cos(turnZ), std::sin(turnZ), 0);
        b.axes[1] = D3DXVECTOR3(-std::sin(turnZ), std::cos(turnZ), 0);
        b.axes[2] = D3DXVECTOR3(0, 0, 1);
        return b;
    }

    BoneBoxData Record(const char* name, D3DXVECTOR3 min, D3DXVECTOR3 max)
    {
        BoneBoxData r;
        r.name = name;
        r.min = min;
        r.max = max;
        return r;
    }

    D3DXMATRIX Identity()
    {
        D3DXMATRIX m;
        D3DXMatrixIdentity(&m);
        return m;
    }

    // Root with the children A and B (A first), and C a child of A. Loader frames own their links.
    struct Tree
    {
        Frame* root = new Frame("Root");
        Frame* a = new Frame("A");
        Frame* b = new Frame("B");
        Frame* c = new Frame("C");
        Tree()
        {
            root->pFrameFirstChild = a;
            a->pFrameSibling = b;
            a->pFrameFirstChild = c;
        }
        ~Tree() { delete root; }
    };
}

TEST(FrameTest, OrientedBoxesTouchUnlessAnAxisSeparatesThem)
{
    const float quarter = 3.14159265f / 4.0f;
    const struct
    {
        OrientedBox a, b;
        bool touch;
        const char* what;
    } cases[] = {
        {Box({0, 0, 0}, {1, 1, 1}), Box({1.5f, 0, 0}, {1, 1, 1}), true, "overlapping"},
        {Box({0, 0, 0}, {1, 1, 1}), Box({2, 0, 0}, {1, 1, 1}), true, "touching at a face"},
        {Box({0, 0, 0}, {1, 1, 1}), Box({2.01f, 0, 0}, {1, 1, 1}), false, "a gap along x"},
        {Box({0, 0, 0}, {1, 1, 1}), Box({0, 0, 3}, {1, 1, 2}), true, "touching along z"},
        // Turned by 45 degrees, the corner reaches sqrt(2) out along x.
        {Box({0, 0, 0}, {1, 1, 1}), Box({2.3f, 0, 0}, {1, 1, 1}, quarter), true, "a turned corner reaching in"},
        {Box({0, 0, 0}, {1, 1, 1}), Box({2.5f, 0, 0}, {1, 1, 1}, quarter), false, "a turned corner short of it"},
        // Diagonally off: the world axes see an overlap, only the turned box's own axis parts them.
        {Box({0, 0, 0}, {1, 1, 1}), Box({2.2f, 2.2f, 0}, {1, 1, 1}, quarter), false, "apart along the turned axis"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(BoxesTouch(c.a, c.b), c.touch) << c.what;
        EXPECT_EQ(BoxesTouch(c.b, c.a), c.touch) << c.what << " (swapped)";
    }
}

TEST(FrameTest, TouchingBonesAreReportedSelfThenSiblingsThenChildren)
{
    Tree t;
    const BoneBoxData everywhere[] = {Record("Root", {-9, -9, -9}, {9, 9, 9}), Record("A", {-9, -9, -9}, {9, 9, 9}),
                                      Record("B", {-9, -9, -9}, {9, 9, 9}), Record("C", {-9, -9, -9}, {9, 9, 9})};
    const D3DXMATRIX identity = Identity();
    const OrientedBox probe = Box({0, 0, 0}, {1, 1, 1});

    EXPECT_EQ(t.root->FindTouching(probe), "") << "no frame has a box yet";
    ASSERT_TRUE(t.root->SetBoneBox(everywhere[3]));
    t.root->UpdateMatrices(&identity);
    EXPECT_EQ(t.root->FindTouching(probe), "C");
    ASSERT_TRUE(t.root->SetBoneBox(everywhere[2]));
    t.root->UpdateMatrices(&identity);
    EXPECT_EQ(t.root->FindTouching(probe), "B") << "a sibling before a child";
    ASSERT_TRUE(t.root->SetBoneBox(everywhere[1]));
    t.root->UpdateMatrices(&identity);
    EXPECT_EQ(t.root->FindTouching(probe), "A") << "the frame itself before its sibling";
    EXPECT_EQ(t.root->FindTouching(Box({30, 0, 0}, {1, 1, 1})), "");
    EXPECT_FALSE(t.root->SetBoneBox(Record("Missing", {0, 0, 0}, {1, 1, 1})));
}

TEST(FrameTest, BoneBoxesFollowTheCombinedMatrices)
{
    Tree t;
    D3DXMatrixTranslation(&t.a->TransformationMatrix, 10, 0, 0);
    D3DXMatrixScaling(&t.c->TransformationMatrix, 2, 2, 2);
    ASSERT_TRUE(t.root->SetBoneBox(Record("C", {1, 1, 1}, {3, 3, 3})));
    D3DXMATRIX up;
    D3DXMatrixTranslation(&up, 0, 0, 5);
    t.root->UpdateMatrices(&up);

    const OrientedBox& box = *t.c->GetBox();
    EXPECT_EQ(box.centre, D3DXVECTOR3(14, 4, 9));   // (2, 2, 2) scaled by 2, then +10 x, +5 z
    EXPECT_EQ(box.axes[0], D3DXVECTOR3(2, 0, 0)) << "a scaled bone scales its box's axes";
    EXPECT_EQ(box.extents, D3DXVECTOR3(1, 1, 1));
    EXPECT_EQ(D3DXVECTOR3(t.b->GetCombined()->_41, t.b->GetCombined()->_42, t.b->GetCombined()->_43),
              D3DXVECTOR3(0, 0, 5));
}

TEST(FrameTest, FindMatchesTheEndOfTheNameInAnyLetterCase)
{
    Frame* root = new Frame("Root");
    Frame* head = new Frame("BIP01_HEAD");
    Frame* second = new Frame("Bip01_Head");
    root->pFrameFirstChild = head;
    head->pFrameSibling = second;
    EXPECT_EQ(root->Find("Head"), head);
    EXPECT_EQ(root->Find("bip01_head"), head);
    EXPECT_EQ(root->Find("Neck"), nullptr);
    EXPECT_EQ(root->Find("oot"), root);
    delete root;
}

TEST(FrameTest, UnlinkingAModelHungUnderABoneKeepsTheBonesOtherChildren)
{
    Tree t;
    Frame loaderRoot("Weapon");
    // The other model's tree: a clone carrying the root flag, hung as the first child of A
    // before C.
    Frame* weapon = new Frame(loaderRoot, true);
    weapon->pFrameSibling = t.c;
    t.a->pFrameFirstChild = weapon;

    t.root->Unlink(weapon);
    EXPECT_EQ(t.a->GetFirstChild(), t.c);
    EXPECT_EQ(weapon->GetSibling(), nullptr) << "the unlinked tree keeps no link into the other";

    // Hung last, as a sibling of C.
    t.c->pFrameSibling = weapon;
    t.root->Unlink(weapon);
    EXPECT_EQ(t.c->GetSibling(), nullptr);
    EXPECT_EQ(t.a->GetFirstChild(), t.c);
    EXPECT_EQ(t.a->GetSibling(), t.b);

    // Deleting the tree while the model hangs in it leaves the model's frames alone.
    t.c->pFrameSibling = weapon;
    delete t.root;
    t.root = nullptr;
    EXPECT_EQ(weapon->GetName(), "Weapon");
    delete weapon;
}
