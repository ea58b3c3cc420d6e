/*
 * Checks that objects deriving from AutoList join its list on construction and leave it on
 * destruction, in construction order, and that one object can be in two such lists at once.
 */
#include "graphics/AutoList.h"
#include "graphics/Graphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vandrel;

namespace
{
    struct Item : AutoList<Item>
    {
        explicit Item(std::string n) : name(std::move(n)) {}
        std::string name;
    };

    // Listed twice, like a particle system: in its own list and among the observers.
    struct Both : AutoList<Both>, Graphics::Observer
    {
        void OnLostDevice() override {}
        void OnResetDevice() override {}
    };

    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (auto i = Item::Begin(); i != Item::End(); ++i)
            names.push_back((*i)->name);
        return names;
    }

    // T is the list class itself, such as AutoList<Both>, since Both::Begin would be ambiguous
    // between its two bases.
    template <typename T>
    int Count()
    {
        int n = 0;
        for (auto i = T::Begin(); i != T::End(); ++i)
            ++n;
        return n;
    }
}

TEST(AutoList, KeepsConstructionOrderAndDropsTheDestroyed)
{
    Item a("A");
    auto* b = new Item("B");
    Item c("C");
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
    // Taken from the middle, so both neighbours must stay in order.
    delete b;
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C"}));
}

TEST(AutoList, AnObjectInTwoListsLeavesBoth)
{
    // Other observers may already be alive, so the test compares with this count, not with zero.
    const int observers = Count<AutoList<Graphics::Observer>>();
    {
        Both both;
        EXPECT_EQ(Count<AutoList<Both>>(), 1);
        EXPECT_EQ(Count<AutoList<Graphics::Observer>>(), observers + 1);
        EXPECT_EQ(*AutoList<Both>::Begin(), &both);
    }
    EXPECT_EQ(Count<AutoList<Both>>(), 0);
    EXPECT_EQ(Count<AutoList<Graphics::Observer>>(), observers);
}
