// The tutorial played as a new player plays it, from Stage Select to the level's end, with the keys
// and the mouse: through the first door, across the room to the piston in its far corner and up into
// the air, over to the elevator and up, along the ledge to the second elevator and up, through the
// exit door and the corridor to the pit, down it on the sinking platform, blows on the practice
// dummy at its bottom, and past the dummy to the level's end. Each of the tutorial's texts is read
// off the screen on the way, and each stays for seconds before the next takes its place.
//
// The player keeps facing the way the level starts her (the first door ahead) and steps aside to
// go left or right; the mouse turns her to face the dummy at the bottom of the pit and back. Walls
// end the walks: a key is held until the view has rested.
#include "Messages.h"
#include "PlayedScreens.h"
#include "ShownTexts.h"

#include <chrono>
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

    // Seconds each text stays on the screen at least, read on the way.
    constexpr double kReadable = 3.0;
    // Seconds of a still view that end a walk at a wall: longer than a door takes to open before
    // the player, shorter than an elevator waits at its far end.
    constexpr double kAtTheWall = 1.5;
    // The middle of the view, clear of the HUD and of a fighter's life bar; and its part above the
    // player, where the level moves past while she walks or rides and rests once she stands (the
    // chase view, pressed against a wall, shows her close up, moving still).
    const Rect kView{150, 150, 500, 450};
    const Rect kAboveHer{160, 150, 520, 140};
    // The mean difference from the view before the piston when it has thrown the player up high.
    constexpr double kThrownUp = 25.0;
    // The mouse turns the player 10 / 2048 radians a pixel at the default sensitivity: a quarter
    // turn is 321.7 pixels. A hair less takes her along the wall on her right and away from it; a
    // walk that presses her into a wall she touches sticks there.
    constexpr int kQuarterTurn = 321;
    // Blows on the dummy, and the seconds of a step toward him.
    constexpr int kBlows = 3;
    constexpr double kStep = 0.4;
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
        firstSeen.assign(texts.size(), -1.0);
    }

    void OpenTheTutorial();
    // Holds the key until a shot meets the condition; the last shot, saved under stage.
    Image Walk(const std::string& key, const std::function<bool(const Image&)>& until, const std::string& stage);
    // Holds the key until the view has rested for kAtTheWall; the shot it rested in.
    Image WalkToTheWall(const std::string& key, const std::string& stage);
    bool Seen(int text) const { return firstSeen[text] >= 0.0; }
    void PunchTheDummy();
    void ExpectEachTextReadableInTurn();

    // Reads the text the shot shows and notes the first time each text was seen.
    void Read(const Image& shot)
    {
        const int text = reader->Shown(shot, texts);
        if (text >= 0 && firstSeen[text] < 0.0)
            firstSeen[text] = std::chrono::duration<double>(Clock::now() - levelShown).count();
    }

    // Made once the test runs (its font is part of the data set).
    std::optional<MessageReader> reader;
    std::vector<std::string> texts;
    // Seconds from the level's first picture to each text's first reading; -1 until it is read.
    std::vector<double> firstSeen;
    Clock::time_point levelShown;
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
    levelShown = Clock::now();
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

Image TutorialRun::WalkToTheWall(const std::string& key, const std::string& stage)
{
    Image still;
    Clock::time_point since;
    bool rested = false;
    Walk(
        key,
        [&](const Image& s) {
            if (still.rgb.empty() || Difference(still, s, kAboveHer) >= 1.0)
            {
                still = s;
                since = Clock::now();
                return false;
            }
            rested = std::chrono::duration<double>(Clock::now() - since).count() >= kAtTheWall;
            return rested;
        },
        stage);
    EXPECT_TRUE(rested) << key << ": the view did not rest at " << stage;
    return still;
}

void TutorialRun::PunchTheDummy()
{
    // Steps at the dummy, each followed by a punch (a punch alone: with forward held it is another
    // move), until the blows land: "Hit: player Jab on fighter, 399990 hit points left, combo 1".
    // The steps take her off the platform once it is low enough and on up to him; he stops her
    // as a wall would.
    static const std::regex hit("Hit: player [^\n]* on fighter, ([0-9]+) hit points left");
    const size_t from = Mark();
    const auto blows = [&] {
        const std::string log = Log().substr(from);
        return std::distance(std::sregex_iterator(log.begin(), log.end(), hit), std::sregex_iterator());
    };
    const auto end = Clock::now() + std::chrono::duration<double>(kWait);
    while (blows() < kBlows && Running() && Clock::now() < end)
    {
        Hold("w", kStep);
        const size_t mark = Mark();
        Click(1);
        WaitForLog("Completed: ", mark, 3.0);
    }
    Shot("practised");
    const std::string log = Log().substr(from);
    ASSERT_GE(blows(), kBlows) << log;
    // He stands them all: the practice dummy's life is far beyond the blows.
    for (auto it = std::sregex_iterator(log.begin(), log.end(), hit); it != std::sregex_iterator(); ++it)
        EXPECT_GT(std::stoi((*it)[1]), 390000) << (*it)[0];
    EXPECT_EQ(log.find("Fallen: fighter"), std::string::npos);
}

void TutorialRun::ExpectEachTextReadableInTurn()
{
    for (int text = 0; text < kTexts; ++text)
        ASSERT_TRUE(Seen(text)) << "text " << text + 1 << " was not read";
    // The first text fades in with the level: it shows from the level's first picture.
    for (int text = 0; text + 1 < kTexts; ++text)
    {
        const double shown = firstSeen[text + 1] - (text == 0 ? 0.0 : firstSeen[text]);
        std::cout << "text " << text + 1 << " read for " << shown << " s" << std::endl;
        EXPECT_GE(shown, kReadable) << "text " << text + 1 << " gave way to the next after " << shown << " s";
    }
    EXPECT_FALSE(Seen(kLocked)) << "a door, a platform or a beam was locked";
}

TEST_F(TutorialRun, FromStageSelectThroughEveryTextToTheLevelsEnd)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(OpenTheTutorial());
    // Through the first door: it opens when walked into and shuts for good behind her; the second
    // text shows beyond it.
    Walk("w", [&](const Image&) { return Seen(1); }, "through-the-door");
    ASSERT_TRUE(Seen(1)) << "the text beyond the first door is not read";
    // Across the room to its far side, and along that wall to the piston in the corner under the
    // upper ledge; the third text shows before it.
    WalkToTheWall("d", "across-the-room");
    const Image before = Walk("w", [&](const Image&) { return Seen(2); }, "before-the-piston");
    ASSERT_TRUE(Seen(2)) << "the text before the piston is not read";
    // On: the piston throws her up, against the ledge's face, high above the floor.
    const Image thrown = Walk("w", [&](const Image& s) { return Moved(before, s, kView, kThrownUp); }, "thrown-up");
    EXPECT_TRUE(Moved(before, thrown, kView, kThrownUp)) << Difference(before, thrown, kView);
    // Over to the elevator: along the ledges' faces to the left, then back toward the first door;
    // the fourth text shows on the way.
    WalkToTheWall("a", "below-the-ledges");
    const Image floor = WalkToTheWall("s", "beside-the-elevator");
    ASSERT_TRUE(Seen(3)) << "the text at the elevator is not read";
    // Onto the elevator in the corner, against the wall: it carries her up to the ledge above.
    const Image up = WalkToTheWall("a", "elevator-up");
    EXPECT_TRUE(Moved(floor, up, kView, 10.0)) << "still below: " << Difference(floor, up, kView);
    // Along the ledge to its end; onto the second elevator and up with it against the upper
    // ledge's face; along the upper ledge, through the exit door and along the corridor beyond.
    WalkToTheWall("w", "ledge-end");
    WalkToTheWall("d", "corridor-end");
    // Down the corridor's branch into the room of the pit, where the fifth text shows, and onto the
    // platform over the pit, which sinks with her.
    WalkToTheWall("s", "pit-bottom");
    ASSERT_TRUE(Seen(4)) << "the text at the pit is not read";
    // Turned to the tunnel at the bottom, she walks at the dummy and practises on him.
    TurnMouse(kQuarterTurn, 0);
    ASSERT_NO_FATAL_FAILURE(PunchTheDummy());
    // Turned back, she steps over to the tunnel's far side and walks past him to the level's end.
    TurnMouse(-kQuarterTurn, 0);
    WalkToTheWall("w", "beside-the-dummy");
    Walk("d", [&](const Image&) { return Seen(kLevelEnd); }, "level-end");
    ASSERT_TRUE(Seen(kLevelEnd)) << "the level's end is not read\n" << Log();
    Quit();
    ExpectEachTextReadableInTurn();
}
