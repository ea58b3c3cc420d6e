// The move-purchase screen in the running game: opened by action 9 over a level with a player,
// listing that player's moves from the attack data and motions the game loaded.
#include "../game/GameFixture.h"

#include "combat/AttackData.h"
#include "combat/Player.h"
#include "entities/EntityHandler.h"
#include "menus/AccountManager.h"
#include "menus/AccountPage.h"
#include "menus/AddXPCommand.h"
#include "menus/UpgradeScreen.h"

#include "IConsoleFunc.h"
#include "StreamCapture.h"

#include "platform/win32_window.h"

#include <functional>

namespace
{
    // Nothing but the world and one player start, enough for a player to exist. onLoadLevel hands
    // this text over whatever level name is asked for.
    const char* const kLevel =
        "{\n\"classname\" \"worldspawn\"\n}\n"
        "{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 0\"\n}\n";

    // id damage energy v4 priority v6 chain combo flag9 cost category air flag13 energy-flag, -1.
    // The player starts with 0, 1, 2, 3, 9, 11, 22 and 23.
    std::string AttackLine(const char* name, int id, int cost, int category)
    {
        // Hook, for instance, becomes "Hook=4 1 0 0 0 0 0.1 0.5 0 500 0 0 0 0 -1": cost and
        // category are the tenth and eleventh values.
        return std::string(name) + "=" + std::to_string(id) + " 1 0 0 0 0 0.1 0.5 0 " + std::to_string(cost) + " " +
               std::to_string(category) + " 0 0 0 -1\n";
    }
    // The category is the index of the button that lists the move; Idle has -1 and so appears in
    // no list, although the player starts with it. The moves to be bought have distinct prices, so
    // a row can be told by its cost.
    const std::string kAttacks = "[Attack_Data]\n" + AttackLine("Idle", 0, 0, -1) + AttackLine("Jab", 1, 0, 0) +
                                 AttackLine("Short Uppercut", 2, 0, 0) + AttackLine("Reverse", 3, 0, 0) +
                                 AttackLine("Hook", 4, 500, 0) + AttackLine("Spinning Backhand", 5, 1000, 0) +
                                 AttackLine("Snap Kick", 9, 0, 1) + AttackLine("Leg Kick", 10, 2000, 1) +
                                 AttackLine("Side Kick", 11, 0, 1) + AttackLine("Roundhouse", 12, 666, 1) +
                                 AttackLine("Flip Kick", 14, 300, 3) + AttackLine("Fireball", 17, 100, 4) +
                                 AttackLine("Power Geyser", 20, 50, 5) + AttackLine("Dash", 22, 0, 2) +
                                 AttackLine("Air Dash", 23, 0, 2);
    // attack window single masks... -1
    const std::string kMotions = "[Attack_Motion]\n"
                                 "Hook=4 0.5 0 257 2 4 -1\n"            // up + punch first: two pictures
                                 "Fireball=17 0.5 0 2 128 264 -1\n"     // 264 = right + punch: OHYEAH
                                 "Flip Kick=14 0.5 0 1024 -1\n"         // jump: OHYEAH
                                 "Roundhouse=12 0.5 0 1 2 4 8 16 32 64 128 256 512 1 2 -1\n"   // twelve
                                 "Leg Kick=10 0.5 0 -1\n";              // none

    // Runs the game on the fake engine with its own attack data and picture sizes, and works the
    // screen through the messages and actions a player would send. Buttons 0 to 5 choose a
    // category, 6 buys the selected row and 7 is the XP picture. OpenWithXP is the usual way in:
    // it starts the level, gives the player XP and presses the action that opens the screen.
    class UpgradeScreenTest : public GameFixture
    {
    protected:
        void SetUp() override
        {
            GameFixture::SetUp();
            // The data files and picture sizes are in place before Init, because the game loads
            // the former and the screen lays itself out by the latter. The 700x560 background
            // centres the screen, for example, and the purchase button is as wide as its picture.
            directory.Write("Data/AttackData.ini", kAttacks);
            directory.Write("Data/AttackMotion.ini", kMotions);
            engine.Sprite("pics/upgrade_background.png").SetSize(700, 560);
            for (const char* word : {"punch", "kick", "move", "z", "yes", "health"})
                for (const char* state : {"_inactive", "_hovered", "_active", "_active_hovered"})
                    engine.Sprite(std::string("pics/upgrade_") + word + state + ".png").SetSize(70, 44);
            for (const char* state : {"_inactive", "_hovered", "_active", "_active_hovered"})
            {
                engine.Sprite(std::string("pics/upgrade_purchase") + state + ".png").SetSize(120, 44);
                engine.Sprite(std::string("pics/upgrade_xp") + state + ".png").SetSize(200, 60);
            }
            // The width of this picture is the step between the icons of a motion, so it fixes the
            // 24 pixels that the drawing test expects.
            engine.Sprite("keycombo_punch_small").SetSize(24, 24);
            engine.display = Vandrel::DisplaySettings{801, 601, 60, 32, 1.0f, 0, 0, true, false};
            engine.onLoadLevel = [this](const std::string& name) {
                game.OnLevelLoaded(kLevel);
                game.SetLevelName(name.c_str());
            };
            Init();
            PassTitle();
            screen = g_UpgradeScreen;
            ASSERT_NE(screen, nullptr);
        }

        void StartLevel()
        {
            engine.LoadLevel("tutorial");
            // Back to the user's display from the menu's.
            g_MenuManager->CloseMenu();
            ASSERT_NE(ThePlayer(), nullptr);
        }
        // Asked for anew at each use, because loading a level makes another player.
        Player* ThePlayer() const { return g_EntityHandler->GetPlayer(); }
        void OpenWithXP(unsigned xp)
        {
            StartLevel();
            // Written straight into the stats before the screen opens; with nothing spent yet, it
            // shows both as the total and as the unspent XP.
            ThePlayer()->GetCombatStats().m_xp = xp;
            Act(ACTION_CHAR, 1);
            ASSERT_EQ(Focus(), FOCUS_CharacterManagement);
        }

        void Send(UINT message, int x, int y)
        {
            // The point is packed as a mouse message carries it, y in the high word and x in the
            // low. The masks keep a negative value inside its own word, and shifting an unsigned
            // value avoids overflow when y has its top bit set.
            const InputMessage m{message, 0, static_cast<LONG>((static_cast<unsigned>(y & 0xFFFF) << 16) | (x & 0xFFFF))};
            game.HandleMessage(&m);
        }
        // A click at a point, after moving there.
        void ClickAt(int x, int y)
        {
            // The move tells the screen what is under the pointer. The pointer then stays there,
            // which is why a clicked button shows a hovered picture.
            Send(WM_MOUSEMOVE, x, y);
            Send(WM_LBUTTONDOWN, x, y);
            Send(WM_LBUTTONUP, x, y);
        }
        // A click in a button's middle (neighbouring category buttons overlap by two rows).
        void ClickButton(int index)
        {
            const UpgradeRect& r = screen->GetButton(index).m_rect;
            ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        }
        void ClickRow(const std::string& name)
        {
            // The click goes to the row's right and bottom coordinates, so a selection also shows
            // that these edges belong to the row.
            for (const UpgradeItem& row : screen->GetItems())
                if (row.m_name.ToStd() == name)
                    return ClickAt(row.m_rect.right, row.m_rect.bottom);
            ADD_FAILURE() << "no row " << name;
        }

        // The rows as "name cost/owned x,y" relative to the origin.
        std::vector<std::string> Rows() const
        {
            std::vector<std::string> rows;
            const D3DXVECTOR2 origin = screen->GetOrigin();
            // m_available means for sale, not owned: such a row prints its cost and any other
            // prints "owned". Positions are taken from the origin and lose their fraction, as in
            // "Hook 500 83,265".
            for (const UpgradeItem& row : screen->GetItems())
                rows.push_back(row.m_name.ToStd() + (row.m_available ? " " + std::to_string(row.m_cost) : " owned") +
                               " " + std::to_string(static_cast<int>(row.m_namePos.x - origin.x)) + "," +
                               std::to_string(static_cast<int>(row.m_namePos.y - origin.y)) +
                               (row.m_selected ? " selected" : ""));
            return rows;
        }
        // This box stands between the owned moves and those for sale, so its offset grows by 39
        // pixels with each owned move.
        D3DXVECTOR2 AvailableBox() const { return screen->GetBox(2).m_drawOffset; }
        const UpgradeItem* Row(const std::string& name) const
        {
            // Null when the current category does not list the name. Look a row up again after a
            // purchase, which reorders the list.
            for (const UpgradeItem& row : screen->GetItems())
                if (row.m_name.ToStd() == name)
                    return &row;
            return nullptr;
        }
        std::string Picture(int button) { return PictureName(screen->GetButton(button).m_picture); }
        std::string PictureName(Vandrel::ISprite* sprite)
        {
            for (const char* word : {"punch", "kick", "move", "z", "yes", "health", "purchase", "xp"})
                for (const char* state : {"_inactive", "_hovered", "_active", "_active_hovered"})
                {
                    // Sprites are told apart by address, since the engine gives the same object
                    // for the same name; "?" means that none of these pictures matched.
                    const std::string name = std::string("pics/upgrade_") + word + state + ".png";
                    if (&engine.Sprite(name) == sprite)
                        return std::string(word) + state;
                }
            return "?";
        }

        UpgradeScreen* screen = nullptr;
    };

    TEST_F(UpgradeScreenTest, ActionNineOpensOnlyOverALevelWithAPlayerAndClosesAgain)
    {
        // No level, no player: nothing opens.
        SetFocus(FOCUS_Game);
        engine.ClearCalls();
        Act(ACTION_CHAR, 1);
        EXPECT_EQ(Focus(), FOCUS_Game);
        EXPECT_EQ(engine.CountCalls("SetCursorFree"), 0u);

        StartLevel();
        Act(ACTION_CHAR, 1);
        EXPECT_EQ(Focus(), FOCUS_CharacterManagement);
        EXPECT_TRUE(engine.cursorFree);
        // Opening and closing both happen on the press. If the release counted as well, the screen
        // would shut as soon as the key came up.
        Act(ACTION_CHAR, 0);   // the release
        EXPECT_EQ(Focus(), FOCUS_CharacterManagement);
        Act(ACTION_CHAR, 1);
        EXPECT_EQ(Focus(), FOCUS_Game);
        EXPECT_FALSE(engine.cursorFree);
        // Escape closes it too.
        Act(ACTION_CHAR, 1);
        const InputMessage escape{WM_KEYDOWN, VK_ESCAPE, 0};
        game.HandleMessage(&escape);
        EXPECT_EQ(Focus(), FOCUS_Game);
        EXPECT_FALSE(engine.cursorFree);
        // Other focuses ignore it.
        for (MenuFocus focus : {FOCUS_Menu, FOCUS_Popup, FOCUS_Death, FOCUS_EnterName})
        {
            SetFocus(focus);
            Act(ACTION_CHAR, 1);
            EXPECT_EQ(Focus(), focus);
        }
    }

    TEST_F(UpgradeScreenTest, OpeningCentresTheScreenAndListsTheFirstCategory)
    {
        OpenWithXP(1234);
        // (801 - 700) / 2 and (601 - 560) / 2: rectangles take the whole part.
        EXPECT_EQ(screen->GetOrigin(), D3DXVECTOR2(50.5f, 20.5f));
        // The whole part of the origin, 50, plus 75 gives 125, and the picture's width of 120
        // gives 245.
        EXPECT_EQ(screen->GetButton(6).m_rect.left, 125);
        EXPECT_EQ(screen->GetButton(6).m_rect.top, 24);
        EXPECT_EQ(screen->GetButton(6).m_rect.right, 245);
        EXPECT_EQ(screen->GetButton(1).m_rect.top, 20 + 4 + 42);
        EXPECT_EQ(screen->GetCategory(), 0);
        EXPECT_EQ(Picture(0), "punch_active");
        EXPECT_EQ(Picture(1), "kick_inactive");
        EXPECT_EQ(screen->GetAvailableXP(), 1234u);
        EXPECT_EQ(screen->GetTotalXP(), 1234);
        // Places are 39 pixels apart from 109 on. The three owned moves take 109 to 187, the box
        // takes 226, and the first move for sale comes one step below it at 265.
        EXPECT_EQ(Rows(), (std::vector<std::string>{"Jab owned 83,109", "Short Uppercut owned 83,148",
                                                    "Reverse owned 83,187", "Hook 500 83,265",
                                                    "Spinning Backhand 1000 83,304"}));
        EXPECT_EQ(AvailableBox(), D3DXVECTOR2(75.0f, 226.0f));
    }

    TEST_F(UpgradeScreenTest, EachCategoryListsItsOwnMovesWithoutGaps)
    {
        OpenWithXP(0);
        struct Case
        {
            int button;
            std::vector<std::string> rows;
            float box;
        };
        // The box follows from the number of owned moves: 109 + 2 * 39 = 187 for two and 109 for
        // none, which puts Flip Kick at 148. It keeps its place even when nothing is for sale, as
        // with the dashes.
        const Case cases[] = {
            {1, {"Snap Kick owned 83,109", "Side Kick owned 83,148", "Leg Kick 2000 83,226", "Roundhouse 666 83,265"},
             187.0f},
            {3, {"Flip Kick 300 83,148"}, 109.0f},   // nothing owned
            {2, {"Dash owned 83,109", "Air Dash owned 83,148"}, 187.0f},
            {5, {"Power Geyser 50 83,148"}, 109.0f},
        };
        for (const Case& c : cases)
        {
            ClickButton(c.button);
            EXPECT_EQ(screen->GetCategory(), c.button);
            EXPECT_EQ(Rows(), c.rows) << c.button;
            EXPECT_EQ(AvailableBox(), D3DXVECTOR2(75.0f, c.box)) << c.button;
            // Accepts active and active_hovered, as the pointer is still on the button.
            // "_inactive" does not match, because its underscore stands before "in".
            EXPECT_EQ(Picture(c.button).rfind("_active", std::string::npos) != std::string::npos, true);
        }
    }

    TEST_F(UpgradeScreenTest, RowsShowTheMotionsInputs)
    {
        // One direction, or punch or kick alone, has a picture of its own, numbered 1 to 10. Jump,
        // strafe, no input and combinations give 0; drawn, a combination becomes the OHYEAH
        // picture.
        const std::pair<int, int> icons[] = {
            {INPUT_PUNCH, 1},  {INPUT_KICK, 2},     {INPUT_UP, 3},          {INPUT_DOWN, 4},
            {INPUT_LEFT, 5},   {INPUT_RIGHT, 6},    {INPUT_UPLEFT, 7},      {INPUT_UPRIGHT, 8},
            {INPUT_DOWNLEFT, 9}, {INPUT_DOWNRIGHT, 10}, {0, 0},            {INPUT_JUMP, 0},
            {INPUT_STRAFE, 0}, {INPUT_UP | INPUT_PUNCH, 0}, {INPUT_RIGHT | INPUT_PUNCH, 0},
        };
        for (const auto& [mask, icon] : icons)
            EXPECT_EQ(InputMaskToIcon(mask), icon) << mask;

        struct Case
        {
            AttackId attack;
            std::vector<int> masks;
        };
        // Hook's 257 is 256 + 1, punch with up: coming first, it is split into two entries and
        // ends the list, so the 2 and 4 after it are dropped. Fireball's 264 comes third and stays
        // one combined entry. Roundhouse has twelve inputs and keeps ten.
        const Case cases[] = {
            {ATK_Hook, {INPUT_UP, INPUT_PUNCH}},                       // the rest is not shown
            {ATK_Fireball, {INPUT_DOWN, INPUT_DOWNRIGHT, 264}},
            {ATK_FlipKick, {INPUT_JUMP}},
            {ATK_Roundhouse, {1, 2, 4, 8, 16, 32, 64, 128, 256, 512}},   // the first ten
            {ATK_LegKick, {}},
        };
        for (const Case& c : cases)
        {
            UpgradeItem row;
            // Called before any level has started: the icons come from the motion data and need no
            // player.
            screen->FillIcons(c.attack, &row);
            std::vector<int> masks;
            for (int mask : row.m_icons)
            {
                if (mask == 0)
                    break;
                masks.push_back(mask);
            }
            EXPECT_EQ(masks, c.masks) << c.attack;
        }

        // Drawn: the pictures one step (the punch picture's width) apart; combined inputs as OHYEAH.
        OpenWithXP(0);
        ClickButton(4);
        engine.draws.clear();
        screen->Draw();
        std::vector<std::string> pictures;
        std::vector<float> xs;
        for (const FakeDraw& d : engine.draws)
            if (d.source.rfind("keycombo_", 0) == 0 || d.source == "pics/OHYEAH.bmp")
            {
                pictures.push_back(d.source);
                xs.push_back(d.position.x);
            }
        EXPECT_EQ(pictures, (std::vector<std::string>{"keycombo_d_small", "keycombo_dr_small", "pics/OHYEAH.bmp"}));
        const float first = Row("Fireball")->m_iconsPos.x;
        EXPECT_EQ(xs, (std::vector<float>{first, first + 24, first + 48}));
    }

    TEST_F(UpgradeScreenTest, AMoveCostingExactlyTheUnspentXPCanBeBought)
    {
        OpenWithXP(666);
        ClickButton(1);
        ClickRow("Roundhouse");
        EXPECT_TRUE(Row("Roundhouse")->m_selected);
        ClickButton(6);
        // 666 - 666 leaves 0, so a price equal to the unspent XP is let through. The total stays
        // at 666 because spending does not lower it.
        EXPECT_EQ(screen->GetAvailableXP(), 0u);
        EXPECT_EQ(screen->GetTotalXP(), 666);
        // The bought move joins the end of the owned ones at 109 + 2 * 39 = 187, which pushes the
        // box to 226 and Leg Kick to 265.
        EXPECT_EQ(Rows(), (std::vector<std::string>{"Snap Kick owned 83,109", "Side Kick owned 83,148",
                                                    "Roundhouse owned 83,187", "Leg Kick 2000 83,265"}));
        EXPECT_EQ(ThePlayer()->GetUnlockedAttacks().back(), ATK_Roundhouse);
        EXPECT_EQ(Picture(6), "purchase_active_hovered");

        // The drawn list: the owned move without a price.
        engine.draws.clear();
        screen->Draw();
        std::vector<std::string> texts;
        for (const FakeDraw& d : engine.draws)
            if (d.source == "verdana")
                texts.push_back(d.text);
        EXPECT_EQ(texts, (std::vector<std::string>{"Snap Kick", "Side Kick", "Roundhouse", "Leg Kick", "2000"}));
        std::vector<std::string> numbers;
        for (const FakeDraw& d : engine.draws)
            if (d.source == "arial20")
                numbers.push_back(d.text + "@" + std::to_string(static_cast<int>(d.position.x - screen->GetOrigin().x)) +
                                  "," + std::to_string(static_cast<int>(d.position.y - screen->GetOrigin().y)));
        EXPECT_EQ(numbers, (std::vector<std::string>{"0@440,5", "666@440,30"}));
    }

    TEST_F(UpgradeScreenTest, PurchasesThatCannotBeMadeChangeNothing)
    {
        OpenWithXP(999);
        const size_t owned = ThePlayer()->GetUnlockedAttacks().size();
        struct Case
        {
            int category;
            const char* row;   // null: none selected
        };
        // The cases fail for different reasons: one XP short, already owned, nothing selected, and
        // a category whose rows take no selection. Power Geyser costs 50 of the 999 XP, so its
        // price is not what stops it.
        const Case cases[] = {
            {0, "Spinning Backhand"},   // 1000 > 999
            {0, "Jab"},                 // owned
            {0, nullptr},
            {5, "Power Geyser"},        // category 5 rows cannot be selected
        };
        for (const Case& c : cases)
        {
            ClickButton(c.category);
            Send(WM_MOUSEMOVE, 0, 0);
            if (c.row)
                ClickRow(c.row);
            if (c.category == 5)
            {
                EXPECT_FALSE(Row(c.row)->m_selected);
            }
            ClickButton(6);
            EXPECT_EQ(screen->GetAvailableXP(), 999u) << (c.row ? c.row : "none");
            EXPECT_EQ(ThePlayer()->GetUnlockedAttacks().size(), owned);
            EXPECT_EQ(Picture(6), "purchase_hovered") << "a failed purchase leaves the button as it was";
        }
    }

    TEST_F(UpgradeScreenTest, ThePurchaseButtonFlashesForASecond)
    {
        // Still under the pointer: it falls back to hovered once its timer passes 1 s.
        OpenWithXP(2000);
        ClickRow("Hook");
        ClickButton(6);
        EXPECT_EQ(Picture(6), "purchase_active_hovered");
        // A hundred steps bring the timer to about 1 s but not past it; the next one takes it to
        // about 1.01 and ends the flash.
        for (int i = 0; i < 100; ++i)
            game.Update(0.01f);
        EXPECT_EQ(Picture(6), "purchase_active_hovered");
        game.Update(0.01f);
        EXPECT_EQ(Picture(6), "purchase_hovered");

        // Left before then: active, then dark.
        ClickRow("Spinning Backhand");
        ClickButton(6);
        Send(WM_MOUSEMOVE, 0, 0);
        EXPECT_EQ(Picture(6), "purchase_active");
        for (int i = 0; i < 101; ++i)
            game.Update(0.01f);
        EXPECT_EQ(Picture(6), "purchase_inactive");

        // The XP picture never changes and takes no clicks.
        ClickButton(7);
        // This point lies inside the XP picture, 200 wide and 60 high, where an ordinary button
        // would turn hovered.
        Send(WM_MOUSEMOVE, screen->GetButton(7).m_rect.left + 150, screen->GetButton(7).m_rect.top + 5);
        EXPECT_EQ(Picture(7), "xp_inactive");
        EXPECT_EQ(screen->GetCategory(), 0);
    }

    TEST_F(UpgradeScreenTest, ABoughtMoveStaysWithTheCurrentAccount)
    {
        KR::AccountManager* accounts = FindAccountManager(*g_MenuManager);
        ASSERT_NE(accounts, nullptr);
        accounts->CreateAccount("Ann");
        // CreateAccount fills a slot but makes no account current; SelectCurrent does that, and a
        // purchase is stored just for the current account.
        ASSERT_TRUE(accounts->SelectCurrent());
        Account* account = g_MenuManager->GetCurrentAccount();
        ASSERT_NE(account, nullptr);
        const size_t starting = account->m_moves.size();

        OpenWithXP(700);
        ClickButton(1);
        ClickRow("Roundhouse");
        ClickButton(6);
        ASSERT_EQ(ThePlayer()->GetUnlockedAttacks().back(), ATK_Roundhouse);
        ASSERT_EQ(account->m_moves.size(), starting + 1);
        EXPECT_EQ(account->m_moves.back(), ATK_Roundhouse);

        // The next player the account starts (a restart of the level) owns it without paying.
        Act(ACTION_CHAR, 1);
        // Loading the level again makes a new player from the account's moves. The 34 XP left over
        // do not carry across, and the count of 1 shows that the move is not added twice.
        engine.LoadLevel("tutorial");
        ASSERT_NE(ThePlayer(), nullptr);
        const std::list<AttackId>& unlocked = ThePlayer()->GetUnlockedAttacks();
        EXPECT_EQ(std::count(unlocked.begin(), unlocked.end(), ATK_Roundhouse), 1);
        EXPECT_EQ(ThePlayer()->GetAvailableXP(), 0.0f);
        EXPECT_EQ(account->m_moves.size(), starting + 1);
    }

    TEST_F(UpgradeScreenTest, APurchaseWithoutACurrentAccountChangesNoSlot)
    {
        KR::AccountManager* accounts = FindAccountManager(*g_MenuManager);
        ASSERT_NE(accounts, nullptr);
        accounts->CreateAccount("Ann");
        ASSERT_EQ(g_MenuManager->GetCurrentAccount(), nullptr);
        // A copy from before the purchase. The player still gets the move, but with no current
        // account the filled slot has to keep the same list.
        const std::vector<int> moves = accounts->GetSlot(0).m_moves;

        OpenWithXP(700);
        ClickButton(1);
        ClickRow("Roundhouse");
        ClickButton(6);
        ASSERT_EQ(ThePlayer()->GetUnlockedAttacks().back(), ATK_Roundhouse);
        EXPECT_EQ(accounts->GetSlot(0).m_moves, moves);
    }

    TEST_F(UpgradeScreenTest, AddXPGivesThePlayerExperienceToSpend)
    {
        Vandrel::IConsoleFunc* command = engine.Function(AddXPCommand::kName);
        ASSERT_NE(command, nullptr);
        const auto run = [&](const std::string& args, std::string* logged = nullptr) {
            // Captures standard output during the call, so the logged line can be checked apart
            // from the reply. The capture ends with the lambda, before a failing check prints
            // anything.
            TestSupport::StreamCapture out(std::cout);
            const std::string reply = command->Execute(String(args)).ToStd();
            if (logged)
                *logged = out.Text();
            return reply;
        };
        EXPECT_EQ(run("50"), "addxp: no player") << "before any level";

        StartLevel();
        const std::string usage = AddXPCommand::kUsage;
        // An amount is one whole number, and 0 and 100001 lie just outside its range. The last
        // case has twenty digits, more than 64 bits can hold, and must be refused rather than
        // wrapped round to some smaller amount.
        const struct
        {
            const char* args;
            std::string reply;
        } refused[] = {
            {"", usage},
            {"1 2", usage},
            {"0", "addxp: \"0\" is not an amount; " + usage},
            {"-5", "addxp: \"-5\" is not an amount; " + usage},
            {"12x", "addxp: \"12x\" is not an amount; " + usage},
            {"2.5", "addxp: \"2.5\" is not an amount; " + usage},
            {"100001", "addxp: \"100001\" is not an amount; " + usage},
            {"99999999999999999999", "addxp: \"99999999999999999999\" is not an amount; " + usage},
        };
        for (const auto& c : refused)
        {
            std::string logged;
            EXPECT_EQ(run(c.args, &logged), c.reply) << c.args;
            EXPECT_EQ(logged, "") << c.args;
            EXPECT_EQ(ThePlayer()->GetXP(), 0.0f) << c.args;
        }

        std::string logged;
        // Blanks around the number are allowed. Spending 100 of the 300 leaves 200, so 100000 more
        // makes 100300 in all and 100200 unspent.
        EXPECT_EQ(run(" 300 ", &logged), "");
        EXPECT_EQ(logged, "player xp 300, 300 unspent\n");
        ThePlayer()->SpendXP(100);
        EXPECT_EQ(run("100000", &logged), "");
        EXPECT_EQ(logged, "player xp 100300, 100200 unspent\n");

        // The screen shows what was given.
        Act(ACTION_CHAR, 1);
        ASSERT_EQ(Focus(), FOCUS_CharacterManagement);
        EXPECT_EQ(screen->GetTotalXP(), 100300);
        EXPECT_EQ(screen->GetAvailableXP(), 100200u);

        // It stops short of wrapping round.
        ThePlayer()->GetCombatStats().m_xp = AddXPCommand::kMostInAll - 10;
        EXPECT_EQ(run("50"), "");
        EXPECT_EQ(ThePlayer()->GetCombatStats().m_xp, AddXPCommand::kMostInAll);
    }

    TEST_F(UpgradeScreenTest, OpeningDropsWhatTheInputKeptForTheNextStep)
    {
        StartLevel();
        game.Update(0.01f);
        // Pressed and released between two steps: the input keeps the punch so that the next step
        // can still see it.
        Act(ACTION_PUNCH, 0x80);
        Act(ACTION_PUNCH, 0);
        ASSERT_EQ(g_GameInput->GetStepMask(), INPUT_PUNCH);
        ASSERT_GT(g_GameInput->GetKeptCount(), 0u);
        Act(ACTION_CHAR, 1);
        ASSERT_EQ(Focus(), FOCUS_CharacterManagement);
        EXPECT_EQ(g_GameInput->GetKeptCount(), 0u);
        EXPECT_EQ(g_GameInput->GetStepMask(), InputFlags(0));
        Act(ACTION_CHAR, 0);
        Act(ACTION_CHAR, 1);
        ASSERT_EQ(Focus(), FOCUS_Game);
        // The first step after the screen has closed; a punch that had survived the opening would
        // reach the player here.
        game.Update(0.01f);
        EXPECT_EQ(ThePlayer()->GetLastInput(), InputFlags(0));
    }

    // Held in the level, let go on a screen: once the screen closes she stands; a press on the
    // screen does not reach her.
    TEST_F(UpgradeScreenTest, AControlLetGoWhileTheMenuOrThisScreenHasTheInputEndsItsAction)
    {
        // The menu closes on Escape only once the game says a level was loaded.
        struct CurrentGame
        {
            // Sets the global for the length of the test; the destructor clears it even when an
            // ASSERT leaves the test early.
            explicit CurrentGame(Game& game) { g_GameInstance = &game; }
            ~CurrentGame() { g_GameInstance = nullptr; }
        } current(game);
        StartLevel();
        const InputMessage escape{WM_KEYDOWN, VK_ESCAPE, 0};
        struct Screen
        {
            const char* name;
            std::function<void()> toggle;
            MenuFocus focus;
        };
        // A toggle opens its screen on one call and closes it on the next. The purchase screen's
        // toggle also sends the release, so that the following call is a new press.
        const Screen screens[] = {
            {"menu", [&] { game.HandleMessage(&escape); }, FOCUS_Menu},
            {"purchase screen",
             [&] {
                 Act(ACTION_CHAR, 1);
                 Act(ACTION_CHAR, 0);
             },
             FOCUS_CharacterManagement},
        };
        struct Control
        {
            unsigned action;
            int pressed, letGo;
            uint32_t bits;
        };
        // The pad axis reports a position, not a key state: 100 counts as down, and letting go
        // leaves -1, which has to count as centred although it is not 0.
        const Control controls[] = {
            {ACTION_UP, 0x80, 0, INPUT_UP},
            {ACTION_LEFT, 0x80, 0, INPUT_LEFT},
            {ACTION_PAD_Y, 100, -1, INPUT_DOWN},
            {ACTION_JUMP, 0x80, 0, INPUT_JUMP},
        };
        for (const Screen& screen : screens)
            for (const Control& control : controls)
            {
                const std::string name = std::string(screen.name) + ", action " + std::to_string(control.action);
                Act(control.action, control.pressed);
                game.Update(0.01f);
                // The mask has to equal this control's bit exactly, so anything left over from the
                // round before stops the test here.
                ASSERT_EQ(g_GameInput->GetStepMask(), control.bits) << name;
                screen.toggle();
                ASSERT_EQ(Focus(), screen.focus) << name;
                Act(control.action, control.letGo);
                // Pressed while the screen has the input and still held when it closes, so it must
                // not show as a direction in the steps that follow.
                Act(ACTION_DOWN, 0x80);   // the screen's
                screen.toggle();
                ASSERT_EQ(Focus(), FOCUS_Game) << name;
                for (int step = 0; step < 3; ++step)
                {
                    game.Update(0.01f);
                    EXPECT_EQ(g_GameInput->GetStepMask(), InputFlags(0)) << name << ", step " << step;
                    EXPECT_EQ(ThePlayer()->GetLastInput() & INPUT_DIRECTIONS, 0u) << name << ", step " << step;
                }
                EXPECT_EQ(g_GameInput->GetActionMask(), InputFlags(0)) << name;
                // Let go after the checks, so that the next round starts without a held key.
                Act(ACTION_DOWN, 0);
            }
    }
}
