/*
 * Checks what the HUD and the combo counter draw, read from the fake engine's list of draws:
 * picture, position, source rectangle and colour. HudTest fixes the picture sizes that the
 * expected numbers rest on, then starts the game. The bar tests fill a HudStats, clear the list,
 * call Draw and mostly check entries by index, so the drawing order is checked too; the pixel test
 * works from which draw ends up on top. The HUD remembers its opponent, and the game its combo
 * count, from one call to the next.
 */
#include "GameFixture.h"
#include "StreamCapture.h"

#include "core/Hud.h"

#include <functional>

namespace
{
    class HudTest : public GameFixture
    {
    protected:
        void SetUp() override
        {
            GameFixture::SetUp();
            engine.Sprite("life").SetSize(120, 190);
            engine.Sprite("bar").SetSize(120, 200);
            engine.Sprite("hud_energy_bar").SetSize(20, 100);
            engine.Sprite("hud_bar_backing").SetSize(120, 190);
            // Init comes after the sizes, so the pictures already have them when the HUD is made.
            // The list is then cleared so that a test sees only its own draws.
            Init();
            engine.draws.clear();
        }

        // Hit points are out of 100 and energy out of 50. The null victim keeps the opponent's
        // panel away, which leaves six draws; tests of that panel fill in the victim fields
        // themselves.
        static HudStats Stats(float hitPoints, float energy = 50.0f)
        {
            return HudStats{hitPoints, 100.0f, energy, 50.0f, nullptr, 0.0f, 0.0f, 0.0f, 0.0f};
        }

        static RECT Rect(LONG left, LONG top, LONG right, LONG bottom) { return RECT{left, top, right, bottom}; }
    };

    void ExpectRect(const FakeDraw& draw, const RECT& expected, const std::string& what)
    {
        ASSERT_TRUE(draw.hasRect) << what;
        EXPECT_EQ(draw.rect.left, expected.left) << what;
        EXPECT_EQ(draw.rect.top, expected.top) << what;
        EXPECT_EQ(draw.rect.right, expected.right) << what;
        EXPECT_EQ(draw.rect.bottom, expected.bottom) << what;
    }

    // A character the player hit; the HUD only compares and keeps its address.
    Character* const kVictim = reinterpret_cast<Character*>(0x1000);

    // The last of the draws to cover the pixel (x, y), its centre inside the drawn rectangle (the
    // whole picture when no source rectangle is given); none when no draw covers it.
    const FakeDraw* TopDrawAt(const std::vector<FakeDraw>& draws, FakeEngine& engine, int x, int y)
    {
        const FakeDraw* top = nullptr;
        for (const FakeDraw& draw : draws)
        {
            FakeSprite& sprite = engine.Sprite(draw.source);
            const float width = draw.hasRect ? float(draw.rect.right - draw.rect.left) : float(sprite.GetWidth());
            const float height = draw.hasRect ? float(draw.rect.bottom - draw.rect.top) : float(sprite.GetHeight());
            // Testing the centre settles fractional edges: a bar that starts at 72.5 covers row
            // 72, whose centre is 72.5, but not row 71. The search does not stop at a hit, since a
            // later draw lies over an earlier one.
            const float cx = x + 0.5f, cy = y + 0.5f;
            if (cx >= draw.position.x && cx < draw.position.x + width && cy >= draw.position.y &&
                cy < draw.position.y + height)
                top = &draw;
        }
        return top;
    }

TEST_F(HudTest, ThePlayersLifeBarLosesRowsFromTheTop)
{
    struct Case
    {
        float hitPoints;
        float y;
        LONG bottom;   // rows 0 to bottom - 1 of the life picture
    };
    // The offset is 145 times the lost share, and the drawn height is 187 less its whole part: at
    // 50 of 100 the picture starts at 72.5 and shows 187 - 72 = 115 rows. It slides down and loses
    // its lower rows, and 42 rows remain even at zero. Hit points below 0 draw as 0, and those
    // above the maximum as full.
    const Case cases[] = {{100, 0.0f, 187}, {50, 72.5f, 115}, {0, 145.0f, 42}, {-20, 145.0f, 42}, {150, 0.0f, 187}};
    for (const Case& c : cases)
    {
        engine.draws.clear();
        g_Hud->Draw(Stats(c.hitPoints));
        ASSERT_EQ(engine.draws.size(), 6u);
        const FakeDraw& life = engine.draws[1];
        EXPECT_EQ(life.source, "life");
        EXPECT_EQ(life.position, D3DXVECTOR2(0, c.y)) << c.hitPoints;
        ExpectRect(life, Rect(0, 0, 120, c.bottom), "life at " + std::to_string(c.hitPoints));
        EXPECT_EQ(life.colour, 0xFFFFFFFFu);
    }
}

TEST_F(HudTest, TheEnergyBarEmptiesFromTheTopBesideTheFrames)
{
    struct Case
    {
        float energy;
        LONG top;
    };
    // The bar is 100 rows high and its filled part is cut to whole rows: 12.5 of 50 is a quarter,
    // so 25 rows stay and the top is 75. The same 75 is added to the screen position, so the
    // remaining rows do not move, unlike those of the life picture.
    const Case cases[] = {{50, 0}, {25, 50}, {0, 100}, {12.5f, 75}};
    for (const Case& c : cases)
    {
        engine.draws.clear();
        g_Hud->Draw(Stats(100, c.energy));
        ASSERT_EQ(engine.draws.size(), 6u);
        std::vector<std::string> order;
        for (const FakeDraw& draw : engine.draws)
            order.push_back(draw.source);
        // Each bar over its dark backing, then the frames over both.
        EXPECT_EQ(order, (std::vector<std::string>{"hud_bar_backing", "life", "hud_bar_backing", "hud_energy_bar",
                                                   "bar", "hud_energy_frame"}));
        // The frame sits right of the player's panel, 8 down; the bar 8 and 30 into it.
        EXPECT_EQ(engine.draws[3].position, D3DXVECTOR2(128, 38.0f + c.top)) << c.energy;
        ExpectRect(engine.draws[3], Rect(0, c.top, 20, 100), "energy " + std::to_string(c.energy));
        EXPECT_EQ(engine.draws[3].colour, 0xFFFFFFFFu);
        EXPECT_EQ(engine.draws[4].position, D3DXVECTOR2(0, 0));
        EXPECT_FALSE(engine.draws[4].hasRect);
        EXPECT_EQ(engine.draws[5].position, D3DXVECTOR2(120, 8));
    }
}

TEST_F(HudTest, TheOpponentsBarFadesForThreeSecondsAndGoesWithItsDeath)
{
    g_Hud->Layout(800);
    struct Case
    {
        float victimHitPoints;
        float elapsed;
        int alpha;        // -1: no opponent bar
        bool remembered;
    };
    // Alpha is 255 times the share of the three seconds still left, cut to a whole number: 1.5
    // seconds gives 127, and 2.99 gives 0, which is still drawn. At 3.0 the panel is gone but the
    // opponent stays remembered; one with no hit points left is forgotten at once.
    const Case cases[] = {
        {50, 0.0f, 255, true}, {50, 1.5f, 127, true}, {50, 2.99f, 0, true}, {50, 3.0f, -1, true},
        {0, 0.5f, -1, false},  {-5, 0.5f, -1, false},
    };
    for (const Case& c : cases)
    {
        HudStats stats = Stats(100);
        stats.lastVictim = kVictim;
        stats.victimHitPoints = c.victimHitPoints;
        stats.victimMaxHitPoints = 200;
        stats.attackClock = 10.0f + c.elapsed;
        stats.lastHitTime = 10.0f;
        engine.draws.clear();
        g_Hud->Draw(stats);
        EXPECT_EQ(g_Hud->GetOpponent(), c.remembered ? kVictim : nullptr) << c.victimHitPoints << " " << c.elapsed;
        if (c.alpha < 0)
        {
            EXPECT_EQ(engine.draws.size(), 6u) << c.victimHitPoints << " " << c.elapsed;
            continue;
        }
        ASSERT_EQ(engine.draws.size(), 9u);
        const FakeDraw& backing = engine.draws[6];
        const FakeDraw& life = engine.draws[7];
        const FakeDraw& frame = engine.draws[8];
        EXPECT_EQ(backing.source, "hud_bar_backing");
        EXPECT_EQ(life.source, "life");
        EXPECT_EQ(life.position, D3DXVECTOR2(680, 108.75f));   // a quarter of its life
        ExpectRect(life, Rect(0, 0, 120, 187 - 108), "opponent life");
        EXPECT_EQ(frame.source, "bar");
        EXPECT_EQ(frame.position, D3DXVECTOR2(680, 0));
        const D3DCOLOR colour = (static_cast<D3DCOLOR>(c.alpha) << 24) | 0xFFFFFFu;
        EXPECT_EQ(life.colour, colour) << c.elapsed;
        EXPECT_EQ(frame.colour, colour) << c.elapsed;
        EXPECT_EQ(backing.colour, colour) << c.elapsed << ": the backing fades with the panel";
    }
    // Closing a menu lays the HUD out again and forgets the opponent.
    HudStats stats = Stats(100);
    // The dead opponent of the last row was forgotten, so a fresh hit has to set one before Layout
    // can be seen to clear it.
    stats.lastVictim = kVictim;
    stats.victimHitPoints = 50;
    stats.victimMaxHitPoints = 100;
    stats.attackClock = stats.lastHitTime = 1.0f;
    g_Hud->Draw(stats);
    EXPECT_EQ(g_Hud->GetOpponent(), kVictim);
    g_Hud->Layout(640);
    EXPECT_EQ(g_Hud->GetOpponent(), nullptr);
}

TEST_F(HudTest, EachBarsLostPartShowsTheOpaqueBackingAndItsFilledPartTheBar)
{
    g_Hud->Layout(800);
    // Where each full bar lies on the screen (the frames' windows lie inside), and where its filled
    // part begins at a share of its maximum. The frames drawn over the bars are left out: their
    // windows are clear.
    struct Bar
    {
        const char* name;
        const char* sprite;
        int left, top, right, bottom;
        std::function<float(float)> filledFrom;
    };
    const Bar bars[] = {
        {"life", "life", 0, 0, 120, 187, [](float share) { return 145.0f - 145.0f * share; }},
        {"energy", "hud_energy_bar", 128, 38, 148, 138,
         [](float share) { return 38.0f + 100.0f - static_cast<int>(100.0f * share); }},
        {"opponent's life", "life", 680, 0, 800, 187, [](float share) { return 145.0f - 145.0f * share; }},
    };
    // These shares are exact binary fractions, so the products below carry no rounding error that
    // could move an edge across a pixel's centre.
    for (float share : {1.0f, 0.75f, 0.5f, 0.25f, 0.0625f, 0.0f})
    {
        HudStats stats = Stats(100.0f * share, 50.0f * share);
        stats.lastVictim = kVictim;
        stats.victimMaxHitPoints = 200.0f;
        stats.victimHitPoints = 200.0f * share;
        stats.attackClock = stats.lastHitTime = 5.0f;   // just hit: the opponent's panel fully shown
        engine.draws.clear();
        g_Hud->Draw(stats);
        for (const Bar& bar : bars)
        {
            if (share == 0.0f && std::string(bar.name) == "opponent's life")
                continue;   // a dead opponent has no bar
            std::vector<FakeDraw> draws;
            for (const FakeDraw& draw : engine.draws)
                if (draw.source == bar.sprite || draw.source == "hud_bar_backing")
                    draws.push_back(draw);
            const float filledFrom = bar.filledFrom(share);
            int lost = 0;
            for (int y = bar.top; y < bar.bottom; ++y)
                for (int x = bar.left; x < bar.right; ++x)
                {
                    const FakeDraw* top = TopDrawAt(draws, engine, x, y);
                    const std::string at = std::string(bar.name) + " at " + std::to_string(share) + ", pixel " +
                                           std::to_string(x) + " " + std::to_string(y);
                    ASSERT_NE(top, nullptr) << at << ": the scene shows through";
                    ASSERT_EQ(top->colour, 0xFFFFFFFFu) << at << ": drawn see-through or tinted";
                    // At a half, life row 71 is lost and row 72 is filled. The bottom row depends
                    // on the HUD cutting only whole lost rows: 115 rows from 72.5 reach 187.5,
                    // past the centre of row 186, while 114 would end at 186.5 and leave that row
                    // to the backing.
                    const bool isLost = y + 0.5f < filledFrom;
                    lost += isLost;
                    ASSERT_EQ(top->source, isLost ? "hud_bar_backing" : bar.sprite) << at;
                }
            EXPECT_EQ(lost > 0, share < 1.0f) << bar.name << " at " << share;
        }
    }
}

TEST_F(HudTest, TheComboCounterShowsTwoToNinetyNineWithItsCaption)
{
    struct Case
    {
        unsigned combo;
        std::vector<std::pair<std::string, float>> digits;   // sprite and x
        float captionX;                                      // 0: no caption
        bool holy;
    };
    // Digits start at 75 and stand 90 apart, and the caption begins 150 right of the last one: 75
    // + 150 = 225 and 165 + 150 = 315. Counts of 0 and 1 show nothing, and 100 writes a line to
    // std::cout instead of drawing.
    const Case cases[] = {
        {1, {}, 0, false},
        {2, {{"2", 75}}, 225, false},
        {9, {{"9", 75}}, 225, false},
        {12, {{"1", 75}, {"2", 165}}, 315, false},
        {99, {{"9", 75}, {"9", 165}}, 315, false},
        {100, {}, 0, true},
        {0, {}, 0, false},
    };
    for (const Case& c : cases)
    {
        engine.draws.clear();
        TestSupport::StreamCapture out(std::cout);
        game.DrawComboCounter(c.combo);
        std::vector<std::pair<std::string, float>> digits;
        const FakeDraw* caption = nullptr;
        for (const FakeDraw& draw : engine.draws)
        {
            if (draw.source == "arial20")
                caption = &draw;
            else
                digits.emplace_back(draw.source, draw.position.x);
        }
        EXPECT_EQ(digits, c.digits) << c.combo;
        for (const FakeDraw& draw : engine.draws)
            EXPECT_EQ(draw.colour, 0xFFFFFFFFu) << c.combo;   // the count just changed
        if (c.captionX > 0)
        {
            ASSERT_NE(caption, nullptr) << c.combo;
            EXPECT_EQ(caption->text, "HIT COMBO");
            EXPECT_EQ(caption->position.x, c.captionX);
            EXPECT_EQ(caption->position.y, 64 / 2.0f - FakeFont::kLineHeight / 2.0f);   // centred on the digits
        }
        else
            EXPECT_EQ(caption, nullptr) << c.combo;
        EXPECT_EQ(out.Text(), c.holy ? "HOLY SHIT\n" : "") << c.combo;
    }
}

TEST_F(HudTest, TheComboCounterFadesOutThreeSecondsAfterTheLastChange)
{
    game.DrawComboCounter(5);
    // Runs the clock, draws the same count again and returns the first draw's alpha, or -1 when
    // nothing was drawn. An unchanged count must not restart the fade, so the steps of successive
    // calls add up.
    const auto alphaAfter = [&](int steps) {
        for (int i = 0; i < steps; ++i)
            game.Update(0.01f);   // the clock runs on the title screen too
        engine.draws.clear();
        game.DrawComboCounter(5);
        return engine.draws.empty() ? -1 : static_cast<int>(engine.draws[0].colour >> 24);
    };
    EXPECT_EQ(alphaAfter(150), 127);
    // That makes 295 steps, or 2.95 seconds: 255 x 0.05 / 3 = 4.25 becomes 4. The next 6 steps
    // reach 3.01, clear of the limit itself, where summed float steps could land on either side.
    EXPECT_EQ(alphaAfter(145), 4);
    EXPECT_EQ(alphaAfter(6), -1);
    // A new count shows fully again.
    engine.draws.clear();
    game.DrawComboCounter(6);
    ASSERT_FALSE(engine.draws.empty());
    EXPECT_EQ(engine.draws[0].colour, 0xFFFFFFFFu);

    // Above 99 the line is written at every pass until the count is three seconds old.
    TestSupport::StreamCapture out(std::cout);
    game.DrawComboCounter(120);
    game.DrawComboCounter(120);
    for (int i = 0; i < 301; ++i)
        game.Update(0.01f);
    // At 3.01 seconds the count has run out, so this pass adds no third line.
    game.DrawComboCounter(120);
    EXPECT_EQ(out.Text(), "HOLY SHIT\nHOLY SHIT\n");
}
}  // namespace
