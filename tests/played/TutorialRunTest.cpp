// The tutorial played as a new player plays it, from Stage Select to the level's end, with the keys
// and the mouse: through the first door and on to the piston ahead and up into the air, turned back
// to the door and over to the elevator right of the doorway and up, along the ledge to the second
// elevator and up, east along the upper ledge to its end over the arena, down the stairs to the
// practice dummy at their foot, punches and kicks on him, and past him through the exit door and the
// corridor to the level's end. Each of the tutorial's texts is read off the screen where the level
// shows it, in its order.
//
// The walks end on what the game says: a text on the screen, or where the player stands, read
// through the console ("setpos" without arguments says "player at x y z yaw a") between steps.
// The keys are pressed and released as a person taps them, the mouse turns her a quarter turn at
// a time, and after every turn the view is checked for light.
#include "Messages.h"
#include "PlayedScreens.h"
#include "ShownTexts.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <regex>

using namespace Played;

namespace
{
    using Clock = std::chrono::steady_clock;

    // The tutorial's texts and the level end's, in the order the level shows them; then what a
    // locked door, platform or tractor beam says (nothing of the tutorial waits on enemies).
    constexpr int kTexts = 6;
    constexpr int kLevelEnd = 5;
    constexpr int kLocked = 6;
    const char* const kLockedText = "DEFEAT THE ENEMIES TO UNLOCK";

    // The middle of the view, clear of the HUD and of a fighter's life bar.
    const Rect kView{150, 150, 500, 450};
    // The mean difference a quarter turn makes to the view, at least.
    constexpr double kTurned = 6.0;
    // Below this mean brightness the view is black (the lit level is far brighter).
    constexpr double kDark = 12.0;
    // The mouse turns the player 10 / 2048 radians a pixel at the default sensitivity: a quarter
    // turn is 321.7 pixels, and a player moves the mouse 322.
    constexpr int kQuarterTurn = 322;
    // Seconds of a tap of a walking key: a step of 35 to 60 units on an idle machine.
    constexpr double kStep = 0.25;
    // More taps than the longest walk of the level takes.
    constexpr int kMostSteps = 60;
    // Where the dummy stands (the level's spawn node).
    constexpr float kDummy[2] = {1400.0f, 1656.0f};
    // Blows of each kind landed on the dummy.
    constexpr int kBlows = 2;

    // The difference of two yaws in degrees, -180 to 180.
    float YawApart(float a, float b)
    {
        return std::remainder(a - b, 360.0f);
    }
}

class TutorialRun : public PlayedScreens
{
protected:
    TutorialRun()
    {
        for (const char* text : ShownTexts::kTutorial)
            texts.push_back(text);
        texts.push_back(ShownTexts::kLevelEnd);
        texts.push_back(kLockedText);
        readOrder.assign(texts.size(), -1.0);
    }

    void OpenTheTutorial();
    // Holds the key until a shot meets the condition; the last shot, saved under stage.
    Image Walk(const std::string& key, const std::function<bool(const Image&)>& until, const std::string& stage);
    // Taps the key (none: waits) until the game says she stands where `there` holds; the text
    // shown after each tap is read. The view there is saved under stage. Where she has gone past
    // (`past` holds), she steps back with the back key, half a step at a time: on a busy machine a
    // tap may carry her several times as far as on an idle one.
    void StepUntil(const std::string& key, const std::function<bool(const Spot&)>& there, const std::string& stage,
                   const std::string& back = "", const std::function<bool(const Spot&)>& past = nullptr);
    // Holds the key while the game says where she is, until she stands where `there` holds: a
    // walk that goes on while the console is down, such as one off an elevator that waits for no
    // one. (The key's action is none of the letters of "setpos": they are typed while it is held,
    // and a key let go under the console ends its action.)
    void HoldUntil(const std::string& key, const std::function<bool(const Spot&)>& there, const std::string& stage);
    // Turns her by quarter turns (negative: to the left) and expects her facing yaw degrees and
    // the view lit.
    void Turn(int quarters, float yaw, const std::string& stage);
    // Turns her to face the place, by as much as the mouse must move for it.
    void Face(float x, float y, const std::string& stage);
    // After a turn: she faces yaw degrees as the game says, and the view there is lit.
    void ExpectFacing(float yaw, const std::string& stage);
    bool Seen(int text) const { return readOrder[text] >= 0.0; }
    // Steps at the dummy, each step followed by a blow with the button, until kBlows of the
    // attack have landed on him.
    void Practise(int button, const std::string& attack);
    void ExpectEachTextReadInTurn();

    // Reads the text the shot shows and notes the order of each text's first reading.
    void Read(const Image& shot)
    {
        const int text = reader->Shown(shot, texts);
        if (text >= 0 && readOrder[text] < 0.0)
            readOrder[text] = readings++;
    }

    // Made once the test runs (its font is part of the data set).
    std::optional<MessageReader> reader;
    std::vector<std::string> texts;
    // The order of each text's first reading (0 the first read); -1 until it is read.
    std::vector<double> readOrder;
    int readings = 0;
};

void TutorialRun::OpenTheTutorial()
{
    reader.emplace();
    ASSERT_TRUE(MainMenuShown(WaitForShot([&](const Image& s) { return MainMenuShown(s); }, "menu"))) << Log();
    // An account (the name offered), then Stage Select and its confirmation.
    ClickOn(kPlayGame[0], kPlayGame[1]);
    WaitForPage("menu_title_game.png", "accounts");
    ClickOn(kNew[0], kNew[1]);
    const Image namePopup = Picture("menu_enter_name.png");
    WaitForPopup("menu_enter_name.png", "name");
    Tap("Return");
    const auto account = [&](const Image& s) { return !PopupShown(s, namePopup) && RedPixels(s, kFirstSlot) > 200; };
    ASSERT_TRUE(account(WaitForShot(account, "account"))) << "no account in the first slot";
    ClickOn(kStageSelect[0], kStageSelect[1]);
    WaitForPopup("menu_confirm.png", "confirm");
    Tap("Return");
    // The level under its HUD, fading in with its first text.
    const auto level = [&](const Image& s) { return !MainMenuShown(s) && LifeBarShown(s); };
    ASSERT_TRUE(level(WaitForShot(level))) << Log();
    WaitForShot(
        [&](const Image& s) {
            Read(s);
            return Seen(0);
        },
        "welcome");
    ASSERT_TRUE(Seen(0)) << "the welcome is not read";
}

Image TutorialRun::Walk(const std::string& key, const std::function<bool(const Image&)>& until,
                        const std::string& stage)
{
    const auto started = Clock::now();
    int shots = 0;
    KeyDown(key);
    const Image shot = WaitForShot(
        [&](const Image& s) {
            ++shots;
            Read(s);
            return until(s);
        },
        stage);
    KeyUp(key);
    std::cout << stage << ": " << std::chrono::duration<double>(Clock::now() - started).count() << " s, " << shots
              << " shots" << std::endl;
    return shot;
}

void TutorialRun::StepUntil(const std::string& key, const std::function<bool(const Spot&)>& there,
                            const std::string& stage, const std::string& back,
                            const std::function<bool(const Spot&)>& past)
{
    const auto end = Clock::now() + std::chrono::duration<double>(3 * kWait);
    int steps = 0;
    // A walk starts with a step (she may stand on an elevator that waits for no one); a wait
    // starts by asking.
    Spot spot;
    bool arrived = false;
    while (!arrived && steps < kMostSteps && Running() && Clock::now() < end)
    {
        if (!key.empty() || steps > 0)
        {
            if (steps > 0 && past && past(spot))
                Hold(back, kStep / 2);
            else if (!key.empty())
                Hold(key, kStep);
            Read(Shot());
        }
        ++steps;
        spot = Where();
        arrived = there(spot);
    }
    Read(Shot(stage));
    std::cout << stage << ": " << steps << " steps, at " << spot << std::endl;
    ASSERT_TRUE(there(spot)) << stage << ": stopped at " << spot;
}

void TutorialRun::HoldUntil(const std::string& key, const std::function<bool(const Spot&)>& there,
                            const std::string& stage)
{
    const auto end = Clock::now() + std::chrono::duration<double>(3 * kWait);
    int polls = 0;
    // The game takes the key before the console opens (it would take the key instead): she
    // moves, or the elevator under her does.
    const Image before = Shot();
    KeyDown(key);
    const auto moving = [&](const Image& s) { return Moved(before, s, kView); };
    EXPECT_TRUE(moving(WaitForShot(moving))) << stage << ": nothing moved with " << key << " held";
    Spot spot = Where();
    while (!there(spot) && polls < kMostSteps && Running() && Clock::now() < end)
    {
        Read(Shot());
        spot = Where();
        ++polls;
    }
    KeyUp(key);
    Read(Shot(stage));
    std::cout << stage << ": " << polls << " readings, at " << spot << std::endl;
    ASSERT_TRUE(there(spot)) << stage << ": stopped at " << spot;
}

void TutorialRun::ExpectFacing(float yaw, const std::string& stage)
{
    const Spot spot = Where();
    EXPECT_LT(std::abs(YawApart(spot.yaw, yaw)), 2.0f) << stage << ": " << spot << ", not yaw " << yaw;
    const Image view = Shot(stage);
    Read(view);
    EXPECT_GT(MeanBrightness(view, kView), kDark) << stage << ": the view is black after the turn";
}

void TutorialRun::Turn(int quarters, float yaw, const std::string& stage)
{
    // A quarter turn at a time, as far as a hand moves the mouse in one go, each waited for on the
    // view (a console opened before the game took the move would take it instead).
    for (int i = 0; i < std::abs(quarters); ++i)
    {
        const Image before = Shot();
        TurnMouse(quarters > 0 ? kQuarterTurn : -kQuarterTurn, 0);
        const auto turned = [&](const Image& s) { return Moved(before, s, kView, kTurned); };
        EXPECT_TRUE(turned(WaitForShot(turned))) << stage << ": the view did not turn";
    }
    ExpectFacing(yaw, stage);
}

void TutorialRun::Face(float x, float y, const std::string& stage)
{
    const Spot from = Where();
    const float yaw = float(std::atan2(y - from.y, x - from.x) * 180.0 / M_PI);
    // The mouse turns her right as it moves right: her yaw falls.
    const int pixels = int(std::lround(-YawApart(yaw, from.yaw) * kQuarterTurn / 90.0f));
    const Image before = Shot();
    TurnMouse(pixels, 0);
    const auto turned = [&](const Image& s) { return Moved(before, s, kView); };
    EXPECT_TRUE(turned(WaitForShot(turned))) << stage << ": the view did not turn";
    ExpectFacing(yaw, stage);
}

void TutorialRun::Practise(int button, const std::string& attack)
{
    // "Hit: player Jab on fighter, 399990 hit points left, combo 1". A blow alone: with forward
    // held it is another move. The steps take her up to him; he stops her as a wall would.
    const std::regex hit("Hit: player " + attack + " on fighter, ([0-9]+) hit points left");
    const size_t from = Mark();
    const auto blows = [&] {
        const std::string log = Log().substr(from);
        return std::distance(std::sregex_iterator(log.begin(), log.end(), hit), std::sregex_iterator());
    };
    int tries = 0;
    const auto end = Clock::now() + std::chrono::duration<double>(kWait);
    while (blows() < kBlows && Running() && Clock::now() < end)
    {
        Hold("w", kStep);
        const size_t mark = Mark();
        Click(button);
        ++tries;
        WaitForLog("Completed: ", mark, 3.0);
    }
    Shot("practised-" + attack);
    const std::string log = Log().substr(from);
    std::cout << attack << ": " << blows() << " landed of " << tries << std::endl;
    ASSERT_GE(blows(), kBlows) << log;
    // He stands them all: the practice dummy's life is far beyond the blows.
    for (auto it = std::sregex_iterator(log.begin(), log.end(), hit); it != std::sregex_iterator(); ++it)
        EXPECT_GT(std::stoi((*it)[1]), 390000) << (*it)[0];
    EXPECT_EQ(log.find("Fallen: fighter"), std::string::npos);
}

void TutorialRun::ExpectEachTextReadInTurn()
{
    for (int text = 0; text < kTexts; ++text)
        ASSERT_TRUE(Seen(text)) << "text " << text + 1 << " was not read";
    for (int text = 0; text < kTexts; ++text)
        EXPECT_EQ(readOrder[text], text) << "text " << text + 1 << " was read out of its turn";
    EXPECT_FALSE(Seen(kLocked)) << "a door, a platform or a beam was locked";
}

TEST_F(TutorialRun, FromStageSelectThroughEveryTextToTheLevelsEnd)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(OpenTheTutorial());
    // The piston's throw is read in the log from here on.
    const size_t toThePiston = Log().size();
    const auto thrownUp = [&] { return Log().find("piston piston1 throws a character", toThePiston) != std::string::npos; };
    // Through the first door: it opens when walked into and shuts for good behind her; the second
    // text shows beyond it.
    Walk("w", [&](const Image&) { return Seen(1); }, "through-the-door");
    ASSERT_TRUE(Seen(1)) << "the text beyond the first door is not read";
    // On toward the piston ahead; its text shows on the way, with the piston in front of her.
    Walk("w", [&](const Image&) { return Seen(2); }, "before-the-piston");
    ASSERT_TRUE(Seen(2)) << "the text before the piston is not read";
    // On onto the piston, as the text says: stood on, it throws her up (the game says so). A walk
    // straight over it is off again before it has risen; a step past it (on a busy machine the walk
    // may reach the wall before the text was read) is stepped back.
    ASSERT_NO_FATAL_FAILURE(StepUntil(
        "w", [&](const Spot&) { return thrownUp(); }, "thrown-up", "s", [](const Spot& s) { return s.y > 1368.0f; }));
    // Off it, onto the floor beyond.
    ASSERT_NO_FATAL_FAILURE(StepUntil("w", [](const Spot& s) { return s.z < 33.0f && s.y > 1300.0f; }, "landed"));
    // Facing the door again, the elevator stands right of the doorway: back toward the door, then
    // aside to the right onto the elevator; its text shows at its open side. She stops well inside
    // the platform's side (it runs from y 688 to 816), not near its north edge: once in the played
    // runs she was put 36 units back during a step, and from near the edge that took her past it,
    // where the ledge holds her. A step that takes her past its south edge is stepped back.
    Turn(2, -90.0f, "facing-the-door");
    ASSERT_NO_FATAL_FAILURE(StepUntil(
        "w", [](const Spot& s) { return s.y < 750.0f && s.y > 700.0f; }, "beside-the-elevator", "s",
        [](const Spot& s) { return s.y <= 700.0f; }));
    EXPECT_FALSE(Seen(3)) << "the elevator's text shows before she stepped to it";
    ASSERT_NO_FATAL_FAILURE(StepUntil("d", [](const Spot& s) { return s.x < 100.0f; }, "on-the-elevator"));
    ASSERT_TRUE(Seen(3)) << "the text at the elevator is not read";
    // It carries her up to the west ledge: she turns to face along the ledge as it rises, walks
    // against the ledge's face and onto it at the top, and on foot onto the second elevator,
    // which carries her up; on against the upper ledge and onto it.
    ASSERT_NO_FATAL_FAILURE(StepUntil("", [](const Spot& s) { return s.z > 40.0f; }, "elevator-rising"));
    Turn(2, 90.0f, "riding-up");
    ASSERT_NO_FATAL_FAILURE(HoldUntil("Up", [](const Spot& s) { return s.y > 830.0f && s.z > 247.0f; }, "on-the-ledge"));
    ASSERT_NO_FATAL_FAILURE(StepUntil("w", [](const Spot& s) { return s.y > 1450.0f; }, "on-the-second-elevator"));
    ASSERT_NO_FATAL_FAILURE(StepUntil("", [](const Spot& s) { return s.z > 256.0f; }, "second-elevator-rising"));
    ASSERT_NO_FATAL_FAILURE(HoldUntil("Up", [](const Spot& s) { return s.y > 1570.0f && s.z > 407.0f; }, "on-the-upper-ledge"));
    // East along the upper ledge to its end, a balcony over the arena: the enemy spawns, the fifth
    // text shows, and he stands below at the foot of the stairs ahead. She stops on the balcony
    // (its text volume runs from x 784 to 896, the stairs down from there), stepped back from the
    // stairs when a tap carries her onto them.
    Turn(1, 0.0f, "along-the-upper-ledge");
    ASSERT_NO_FATAL_FAILURE(StepUntil(
        "w", [](const Spot& s) { return s.x > 820.0f && s.x < 884.0f; }, "upper-ledge-end", "s",
        [](const Spot& s) { return s.x >= 884.0f; }));
    ASSERT_TRUE(Seen(4)) << "the text at the upper ledge's end is not read";
    // Down the stairs to the arena's floor; turned to him, at him.
    ASSERT_NO_FATAL_FAILURE(StepUntil("w", [](const Spot& s) { return s.z < 217.0f && s.x > 1250.0f; }, "stairs-down"));
    Face(kDummy[0], kDummy[1], "facing-the-dummy");
    ASSERT_NO_FATAL_FAILURE(Practise(1, "Jab"));
    ASSERT_NO_FATAL_FAILURE(Practise(3, "Snap Kick"));
    // Past him: south to the exit door's height, east through it and along the corridor, round its
    // far end and west into the end room. Each stop is inside the way on, and a tap that carries her
    // beyond it is stepped back: the doorway runs from y 1232 to 1360 (her middle from 1248 to 1344,
    // the statue by its south side), the end room's way west from the end of its south wall at 1376
    // to its north wall at 1552.
    Face(kDummy[0], -1e6f, "past-the-dummy");
    ASSERT_NO_FATAL_FAILURE(StepUntil(
        "w", [](const Spot& s) { return s.y < 1330.0f && s.y > 1258.0f; }, "before-the-exit-door", "s",
        [](const Spot& s) { return s.y <= 1258.0f; }));
    Turn(-1, 0.0f, "facing-the-exit-door");
    ASSERT_NO_FATAL_FAILURE(StepUntil("w", [](const Spot& s) { return s.x > 1780.0f; }, "corridor-end"));
    Turn(-1, 90.0f, "round-the-corner");
    ASSERT_NO_FATAL_FAILURE(StepUntil(
        "w", [](const Spot& s) { return s.y > 1420.0f && s.y < 1520.0f; }, "end-room", "s",
        [](const Spot& s) { return s.y >= 1520.0f; }));
    Turn(-1, 180.0f, "facing-the-end");
    Walk("w", [&](const Image&) { return Seen(kLevelEnd); }, "level-end");
    ASSERT_TRUE(Seen(kLevelEnd)) << "the level's end is not read\n" << Log();
    Quit();
    ExpectEachTextReadInTurn();
}
