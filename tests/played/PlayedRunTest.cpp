// The game played from start to finish in one run of the program, as a person plays it: the
// title, the main menu, an account made by typing its name, Continue into the technology map,
// walking and jumping, the gate its trigger shuts, the hall door its trigger opens, a fight with
// punches, kicks, a combo and special moves, a move bought with the experience won, a death and
// the popup's Restart, and the platform ridden up to the level's end. The sound output is kept
// and read afterwards: music, and the fighting louder than the walk.
#include "Blows.h"
#include "PlayedScreens.h"
#include "WavFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

using namespace Played;

namespace
{
    // The account page's Continue (window pixels).
    constexpr int kContinue[2] = {50 + 60, 122 + 25};
    // The typed name's place in the name-entry popup, and the popups' left button (OK, Restart).
    const Rect kNameField{170, 84, 200, 26};
    constexpr int kLeftButton[2] = {150, 163};

    // The part of the view the level fills below the HUD.
    Rect View(const Image& shot) { return Rect{100, 150, shot.width - 200, shot.height - 150}; }
    // The doorway in front of a player put 80 units before a door, above the player's head; and
    // the hall door seen down the corridor from its bend.
    const Rect kDoorway{200, 110, 400, 170};
    const Rect kHallFromTheBend{250, 170, 300, 110};
    // The mean difference there between a door shut and open.
    constexpr double kDoorChange = 12.0;

    // The arena's spawn trigger, and a place in its north-west part facing east: the first slot of
    // the fighters' ring lies east of the player whatever the number of fighters, so its fighter
    // comes at her from the front; the room behind her leaves the chase view its distance (the
    // motions' steps carry her slowly back and to the right).
    const char* const kIntoTrigger = "setpos 1216 960 40 90";
    const char* const kFightPlace = "setpos 1180 1480 40 0";
    // The arena's north-west corner, facing out of it, to die. The blows throw her about: along a
    // wall, onto one of the crates in the two other corners (96 high) or onto a fighter's head,
    // where no fighter reaches her. So when no blow has landed for a while, she goes back to the
    // corner, as a person would. The corridor in the south wall is far (a fighter that steps into
    // it, off its paths, stays there).
    const char* const kCorner = "1056 1504 40 315";
    const char* const kCornerSaid = "1056 1504 40 yaw 315";
    // Seconds without a blow landing on her before she goes back to the corner.
    constexpr double kQuiet = 10.0;

    // The sound output: 44.1 kHz, two channels of 16 bits.
    constexpr size_t kSoundBytesPerSecond = 44100 * 4;

    // Roundhouse, the second buyable kick, costs 500.
    constexpr int kRoundhouseCost = 500;

    // "player xp <total>, <unspent> unspent" of addxp, the last one after from.
    bool ReadXP(const std::string& log, size_t from, int& total, int& unspent)
    {
        static const std::regex line("player xp ([0-9]+), ([0-9]+) unspent");
        bool found = false;
        const std::string text = log.substr(std::min(from, log.size()));
        for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
        {
            total = std::stoi((*it)[1]);
            unspent = std::stoi((*it)[2]);
            found = true;
        }
        return found;
    }

    // The loudest tenth of a second of the left channel in frames [first, last).
    double LoudestTenth(const WavFiles::Wav& wav, size_t first, size_t last)
    {
        double loudest = 0;
        for (size_t f = first; f + wav.rate / 10 <= last; f += wav.rate / 10)
            loudest = std::max(loudest, WavFiles::Rms(wav, f, f + wav.rate / 10));
        return loudest;
    }
}

class PlayedRun : public PlayedScreens
{
protected:
    // The sound output's file and how much of it had been written (bytes), read at a stage.
    std::string Capture() const { return box->Session() + "/capture.wav"; }
    size_t Written() const
    {
        std::error_code error;
        const auto size = std::filesystem::file_size(Capture(), error);
        return error ? 0 : size_t(size);
    }
    // Waits until the output holds that many bytes (it grows as the sound is mixed); their number.
    size_t WaitForSound(size_t bytes)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kWait);
        while (Written() < bytes && Running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return Written();
    }
    void StartWithSoundKept()
    {
        std::ofstream(box->Session() + "/alsoft.conf")
            << "[general]\nfrequency = 44100\nchannels = stereo\nsample-type = int16\n[wave]\nfile = " << Capture()
            << "\n";
        // The fighters' blows land on nothing ("oekfend") until the player is to die.
        Start({"/oekfend", "1"}, {{"ALSOFT_DRIVERS", "wave"}, {"ALSOFT_CONF", box->Session() + "/alsoft.conf"}});
    }

    void TitleAndMenu();
    void MakeAnAccountAndContinue();
    void WalkAndJump();
    void TheGateShutsBehind();
    void TheHallDoorOpensFromItsTrigger();
    void Fight();
    void BuyAMoveWithTheExperienceWon();
    void DieAndRestart();
    void RideThePlatformToTheEnd();
    void HearMusicAndTheFight();

    size_t walkSound[2] = {0, 0}, fightSound[2] = {0, 0}, deathSound[2] = {0, 0};
    // Experience the fight won.
    int won = 0;
};

void PlayedRun::TitleAndMenu()
{
    const Image title = Picture("titlescreen.png");
    ASSERT_EQ(title.width, kMenuWidth);
    // The title shows for a few seconds from the first frame, then the main menu.
    const auto titleShown = [&](const Image& s) { return PageShown(s, title, kMenuHeight); };
    ASSERT_TRUE(titleShown(WaitForShot([&](const Image& s) { return titleShown(s) || MainMenuShown(s); }, "title")))
        << "the title screen was not seen\n" << Log();
    const Image menu = WaitForShot([&](const Image& s) { return MainMenuShown(s); }, "menu");
    ASSERT_TRUE(MainMenuShown(menu)) << Log();
    EXPECT_FALSE(LifeBarShown(menu));
}

void PlayedRun::MakeAnAccountAndContinue()
{
    // Play Game, New, a typed name, Enter: the first slot shows the account, selected in red.
    ClickOn(kPlayGame[0], kPlayGame[1]);
    const Image accounts = WaitForPage("menu_title_game.png", "accounts");
    EXPECT_LT(RedPixels(accounts, kFirstSlot), 20) << "no slot is selected yet";
    ClickOn(kNew[0], kNew[1]);
    const Image namePopup = Picture("menu_enter_name.png");
    const Rect at = Centred(namePopup);
    const Rect field{at.x + kNameField.x, at.y + kNameField.y, kNameField.width, kNameField.height};
    const auto nameWritten = [&](const Image& s) {
        return TestSupport::BrightPixels(s, field.x, field.y, field.width, field.height);
    };
    EXPECT_GT(nameWritten(WaitForPopup("menu_enter_name.png", "name-popup")), 20) << "\"Player\" is not offered";
    // Backspace empties the offered "Player"; the typed name shows in its place.
    for (int i = 0; i < 6; ++i)
        Tap("BackSpace");
    EXPECT_EQ(nameWritten(WaitForShot([&](const Image& s) { return nameWritten(s) == 0; })), 0);
    Type("Rin 42");
    EXPECT_GT(nameWritten(WaitForShot([&](const Image& s) { return nameWritten(s) > 20; }, "name-typed")), 20);
    Tap("Return");
    const auto accountShown = [&](const Image& s) {
        return !PopupShown(s, namePopup) && RedPixels(s, kFirstSlot) > 200;
    };
    ASSERT_TRUE(accountShown(WaitForShot(accountShown, "account"))) << "the new account is not in the first slot";

    // Continue closes the menu back to the user's display and starts the technology map with the
    // account: the HUD, and the level lit once it has faded in.
    const size_t mark = Mark();
    ClickOn(kContinue[0], kContinue[1]);
    ASSERT_TRUE(WaitForLog("Applying changes to the graphics device", mark)) << Log();
    const auto levelShown = [&](const Image& s) { return !MainMenuShown(s) && LifeBarShown(s); };
    ASSERT_TRUE(levelShown(WaitForShot(levelShown))) << Log();
    const auto lit = [&](const Image& s) { return levelShown(s) && MeanBrightness(s, Whole(s)) > 20.0; };
    const Image level = WaitForShot(lit, "level");
    EXPECT_TRUE(lit(level)) << "a black frame: " << MeanBrightness(level, Whole(level));
}

void PlayedRun::WalkAndJump()
{
    walkSound[0] = Written();
    // Walking forward changes the view well beyond the player's idle motion.
    const Image level = Shot();
    const Rect view = View(level);
    const double still = Difference(level, Shot(), view);
    const Image walked = HoldUntil("w", [&](const Image& s) { return Moved(level, s, view, still + 10.0); });
    Shot("walked");
    EXPECT_TRUE(Moved(level, walked, view, still + 10.0)) << "idle difference " << still;

    // A jump in place lifts the view with the player, and she comes down again.
    const Image standing = Settled(view, "standing");
    const Image jumped = HoldUntil("space", [&](const Image& s) { return Moved(standing, s, view, still + 10.0); });
    Shot("jumped");
    const double lifted = Difference(standing, jumped, view);
    EXPECT_GT(lifted, still + 10.0);
    // Down again: the view nearer the standing one than the one in the air. (Not the standing
    // view itself: the jump may carry her a little way on, and the floor's pattern moves with it.)
    const auto down = [&](const Image& s) { return Difference(standing, s, view) < Difference(jumped, s, view); };
    const Image landed = WaitForShot(down, "landed");
    EXPECT_TRUE(down(landed)) << "in the air still: " << Difference(standing, landed, view) << " from the standing view, "
                              << Difference(jumped, landed, view) << " from the view in the air";
    walkSound[1] = Written();
}

void PlayedRun::TheGateShutsBehind()
{
    // The gate (x 640 to 656) opens when the level starts; its trigger lies beyond it (x 720 to 784).
    ASSERT_NO_FATAL_FAILURE(Place("560 320 40 0", "560 320 40 yaw 0"));
    const Image open = Settled(kDoorway, "gate-open");
    // Through the gate into its trigger and on: the gate shuts behind, for good.
    Hold("w", 1.3);
    ASSERT_NO_FATAL_FAILURE(Place("560 320 40 0", "560 320 40 yaw 0"));
    // Seen once the view has come to rest: the chase view swinging in behind the placed player
    // also changes the doorway for a moment.
    const auto shutAgain = [&](const Image& s) { return Moved(open, s, kDoorway, kDoorChange); };
    const Image shut = Settled(kDoorway, "gate-shut");
    EXPECT_TRUE(shutAgain(shut)) << "doorway difference " << Difference(open, shut, kDoorway);
    EXPECT_LT(MeanBrightness(shut, kDoorway), MeanBrightness(open, kDoorway)) << "the dark gate";
}

void PlayedRun::TheHallDoorOpensFromItsTrigger()
{
    // The hall door (y 640 to 656) seen shut from the corridor's bend; a few steps on into the
    // bend's trigger (y 448 to 512) it slides aside, the room beyond lit, while the player is
    // still far from it.
    ASSERT_NO_FATAL_FAILURE(Place("1216 400 40 90", "1216 400 40 yaw 90"));
    const Image shut = Settled(kHallFromTheBend, "hall-from-the-bend");
    Hold("w", 0.4);
    const auto opened = [&](const Image& s) {
        return MeanBrightness(s, kHallFromTheBend) > MeanBrightness(shut, kHallFromTheBend) + 15.0;
    };
    const Image open = WaitForShot(opened, "hall-opened-by-its-trigger");
    EXPECT_TRUE(opened(open)) << "doorway brightness " << MeanBrightness(open, kHallFromTheBend) << " after "
                              << MeanBrightness(shut, kHallFromTheBend);
    // It stays open while the player stands in the trigger; back out of it, she sees it shut again
    // after its wait, as at first. Walked into, it slides aside once more.
    // Told by the light through the doorway, as its opening was: the player stands a little
    // differently in the view each time she is placed.
    ASSERT_NO_FATAL_FAILURE(Place("1216 400 40 90", "1216 400 40 yaw 90"));
    const auto shutAgain = [&](const Image& s) {
        return MeanBrightness(s, kHallFromTheBend) < MeanBrightness(shut, kHallFromTheBend) + 5.0;
    };
    const Image again = WaitForShot(shutAgain, "hall-shut-again");
    EXPECT_TRUE(shutAgain(again)) << "doorway brightness " << MeanBrightness(again, kHallFromTheBend) << " after "
                                  << MeanBrightness(shut, kHallFromTheBend) << " shut and "
                                  << MeanBrightness(open, kHallFromTheBend) << " open";
    ASSERT_NO_FATAL_FAILURE(Place("1216 560 40 90", "1216 560 40 yaw 90"));
    const Image hallShut = Settled(kDoorway, "hall-shut");
    // Held until she has walked into it: how far a short hold carries her depends on the frames.
    const auto hallOpens = [&](const Image& s) {
        return Moved(hallShut, s, kDoorway, kDoorChange) && MeanBrightness(s, kDoorway) > MeanBrightness(hallShut, kDoorway);
    };
    const Image hallOpen = HoldUntil("w", hallOpens);
    Shot("hall-open");
    EXPECT_TRUE(hallOpens(hallOpen)) << "doorway difference " << Difference(hallShut, hallOpen, kDoorway);
    EXPECT_GT(MeanBrightness(hallOpen, kDoorway), MeanBrightness(hallShut, kDoorway)) << "the room beyond";
}

void PlayedRun::Fight()
{
    // Into the trigger: the group spawns, comes at the player and attacks; then into the corner.
    // One console session for both places (each toggle of the console is a key a loaded machine
    // may miss); the level runs on while it is open.
    size_t mark = Mark();
    Tap("grave");
    Type(kIntoTrigger);
    Tap("Return");
    ASSERT_TRUE(WaitForLog("player at 1216 960 40 yaw 90", mark)) << Log();
    ASSERT_TRUE(WaitForLog("StateTransition: Idle     to     ", mark)) << Log();
    EXPECT_EQ(Log().find("Completed: ", mark), std::string::npos) << "the player had not attacked yet";
    EXPECT_EQ(Log().find("Hit: fighter ", mark), std::string::npos) << "the fighters' blows land on nothing";
    Shot("attacked");
    mark = Mark();
    Type(kFightPlace);
    Tap("Return");
    ASSERT_TRUE(WaitForLog("player at 1180 1480 40 yaw 0", mark)) << Log();
    Tap("grave");
    const size_t fight = mark;
    fightSound[0] = Written();

    // Each move in turn until a punch, a kick, a special move and a combo have landed and both
    // special motions and the kick have been entered.
    const auto done = [](const Blows& b) {
        return b.attacks.count("Jab") && (b.attacks.count("Snap Kick") || b.attacks.count("Side Kick")) &&
               (b.attacks.count("Reverse") || b.attacks.count("Side Kick")) && b.longestCombo >= 2 &&
               b.completed.count("Reverse") && b.completed.count("Side Kick") && b.completed.count("Snap Kick");
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(2.0 * kWait);
    size_t round = 0;
    while (!done(PlayersBlows(Log(), fight)) && Running() && std::chrono::steady_clock::now() < end)
    {
        const Move& move = kMoves[round % std::size(kMoves)];
        const size_t before = Mark();
        EngineE2e::RunCommand(std::string("xdotool ") + move.keys);
        // The move is under way before the next one (a motion a loaded machine lost is not).
        WaitForLog("Completed: ", before, 3.0);
        if (round < 5)
            Shot("strike-" + std::to_string(round));
        ++round;
    }
    // The sound of the last blow is in the output a moment after the blow is in the log.
    fightSound[1] = WaitForSound(Written() + kSoundBytesPerSecond * 3 / 2);
    const std::string log = Log();
    const Blows blows = PlayersBlows(log, fight);
    EXPECT_TRUE(done(blows)) << round << " rounds\n" << log.substr(fight);
    EXPECT_TRUE(blows.attacks.count("Jab")) << "a punch landed";
    EXPECT_GE(blows.longestCombo, 2) << "a combo";
    EXPECT_NE(log.find("Completed: Reverse", fight), std::string::npos) << "down, down-forward, forward and punch";
    EXPECT_NE(log.find("Completed: Side Kick", fight), std::string::npos) << "down, down-forward, forward and kick";
    EXPECT_NE(log.find("Completed: Snap Kick", fight), std::string::npos) << "the kick button";
    EXPECT_NE(log.find("StateTransition: Jab     to     ", fight), std::string::npos) << "a chain from the jab";
    Shot("fought");
}

void PlayedRun::BuyAMoveWithTheExperienceWon()
{
    // Experience for Roundhouse but one point: the fight's makes up the rest (a second hit on a
    // reeling fighter gives 1).
    const size_t mark = Mark();
    ASSERT_NO_FATAL_FAILURE(Command("addxp " + std::to_string(kRoundhouseCost - 1), " unspent"));
    int total = 0, unspent = 0;
    ASSERT_TRUE(ReadXP(Log(), mark, total, unspent)) << Log();
    won = total - (kRoundhouseCost - 1);
    EXPECT_GE(won, 1) << "no experience from the fight";
    ASSERT_EQ(unspent, total) << "nothing was spent yet";
    // Two kick moves are owned at the start; the second buyable one is Roundhouse.
    OpenKickMoves(2, "kick-moves");
    BuyKickMove(2, 1, "bought");
    CloseScreen();
}

void PlayedRun::DieAndRestart()
{
    // One console session: what is left after the purchase (a point more), the fighters' blows
    // land from now on, and the player stands in the arena's north-west corner.
    const size_t mark = Mark();
    ASSERT_NO_FATAL_FAILURE(Commands({"addxp 1", "oekfend 0", std::string("setpos ") + kCorner},
                                     std::string("player at ") + kCornerSaid + "\n"));
    int total = 0, unspent = 0;
    ASSERT_TRUE(ReadXP(Log(), mark, total, unspent)) << Log();
    EXPECT_EQ(unspent, won) << "Roundhouse's price was paid";
    deathSound[0] = Written();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(4.0 * kWait);
    bool fallen = false;
    int returns = 0;
    while (!fallen && std::chrono::steady_clock::now() < end)
    {
        const size_t quiet = Mark();
        fallen = WaitForLog("Fallen: player", mark, kQuiet);
        if (!fallen && Log().find("Hit: fighter ", quiet) == std::string::npos)
        {
            ASSERT_NO_FATAL_FAILURE(Place(kCorner, kCornerSaid));
            ++returns;
        }
    }
    ASSERT_TRUE(fallen) << returns << " times back in the corner\n" << Log().substr(mark);
    deathSound[1] = WaitForSound(Written() + kSoundBytesPerSecond / 2);
    EXPECT_NE(Log().find("Hit: fighter ", mark), std::string::npos);
    const Image popup = Picture("popup_death.png");
    ASSERT_GT(popup.width, 0);
    WaitForPopup("popup_death.png", "death-popup");
    // Once the view has faded out, the pointer is free for the popup's buttons.
    ASSERT_TRUE(WaitForPointer(true)) << "the pointer stays held after the death's fade";
    // Restart: the level again, the player with a full life bar.
    const Rect at = Centred(popup);
    ClickOn(at.x + kLeftButton[0], at.y + kLeftButton[1]);
    const auto restarted = [&](const Image& s) { return !PopupShown(s, popup) && LifeRows(s) > 100; };
    ASSERT_TRUE(restarted(WaitForShot(restarted))) << Log();
    // It fades in as at first.
    const auto lit = [&](const Image& s) { return restarted(s) && MeanBrightness(s, Whole(s)) > 20.0; };
    const Image again = WaitForShot(lit, "restarted");
    EXPECT_TRUE(lit(again)) << "a black frame: " << MeanBrightness(again, Whole(again));
    // The account's new player owns the bought move without paying again.
    OpenKickMoves(3, "kept");
    CloseScreen();
}

void PlayedRun::RideThePlatformToTheEnd()
{
    // The platform (top at z 336) rises 256 to the upper ledge (z 592), where the level's end
    // lies (y 2736 on): held forward, the player is carried up against the ledge's face and
    // walks onto it at the top. The ledge cannot be reached otherwise.
    ASSERT_NO_FATAL_FAILURE(Place("576 2640 400 90", "576 2640 400 yaw 90"));
    const Image below = Shot("platform-below");
    EXPECT_FALSE(MessageShown(below));
    const Image end = HoldUntil("w", MessageShown);
    Shot("level-end");
    EXPECT_TRUE(MessageShown(end)) << "strokes in the message band " << ShortWhiteRuns(end, kMessageBand)
                                   << ", above " << ShortWhiteRuns(end, kAboveMessage);
    EXPECT_GT(Difference(below, end, Whole(end)), 10.0) << "the view from the ledge";
}

void PlayedRun::HearMusicAndTheFight()
{
    // The output's header is complete once the program has ended.
    std::ifstream file(Capture(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    WavFiles::Wav wav;
    ASSERT_NO_THROW(wav = WavFiles::ReadWav(bytes));
    ASSERT_EQ(wav.channels, 2u);
    const size_t dataStart = bytes.size() - wav.samples.size() * 2;
    const auto frame = [&](size_t written) { return written > dataStart ? (written - dataStart) / 4 : 0; };
    const size_t walk[2] = {frame(walkSound[0]), frame(walkSound[1])};
    const size_t fight[2] = {frame(fightSound[0]), frame(fightSound[1])};
    ASSERT_GT(walk[1], walk[0] + wav.rate) << "a second of the walk at least";
    ASSERT_GT(fight[1], fight[0] + wav.rate) << "a second of the fight at least";
    // Music (and the machines' hum) while walking: hardly a quiet tenth.
    int loud = 0, tenths = 0;
    for (size_t f = walk[0]; f + wav.rate / 10 <= walk[1]; f += wav.rate / 10, ++tenths)
        loud += WavFiles::Rms(wav, f, f + wav.rate / 10) > 500.0;
    EXPECT_GT(loud, tenths * 9 / 10) << loud << " of " << tenths << " tenths of the walk are loud";
    // Blows, hits and voices on top of it where they fight: the player's few blows that land, and
    // the fighters' many on her until she falls.
    const size_t death[2] = {frame(deathSound[0]), frame(deathSound[1])};
    ASSERT_GT(death[1], death[0] + wav.rate) << "a second of the fighters' blows at least";
    const double walkPeak = LoudestTenth(wav, walk[0], walk[1]), fightPeak = LoudestTenth(wav, fight[0], fight[1]),
                 deathPeak = LoudestTenth(wav, death[0], death[1]);
    std::cout << "loudest tenth: walk " << walkPeak << ", fight " << fightPeak << ", death " << deathPeak << std::endl;
    EXPECT_GT(std::max(fightPeak, deathPeak), 1.2 * walkPeak);
    if (HasFailure())
        std::filesystem::copy_file(Capture(), OutputDir() + "/capture.wav",
                                   std::filesystem::copy_options::overwrite_existing);
}

TEST_F(PlayedRun, FromTheTitleThroughTheLevelToItsEnd)
{
    const auto started = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(StartWithSoundKept());
    ASSERT_NO_FATAL_FAILURE(TitleAndMenu());
    ASSERT_NO_FATAL_FAILURE(MakeAnAccountAndContinue());
    ASSERT_NO_FATAL_FAILURE(WalkAndJump());
    ASSERT_NO_FATAL_FAILURE(TheGateShutsBehind());
    ASSERT_NO_FATAL_FAILURE(TheHallDoorOpensFromItsTrigger());
    ASSERT_NO_FATAL_FAILURE(Fight());
    ASSERT_NO_FATAL_FAILURE(BuyAMoveWithTheExperienceWon());
    ASSERT_NO_FATAL_FAILURE(DieAndRestart());
    ASSERT_NO_FATAL_FAILURE(RideThePlatformToTheEnd());
    Quit();
    ASSERT_NO_FATAL_FAILURE(HearMusicAndTheFight());
    std::cout << "played in " << std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()
              << " s" << std::endl;
}
