/*
 * Feeds "pathvolume" entity blocks to a PathManager and checks which volumes come out, how they
 * are linked and which one is found for a point. Brush models are first registered with the
 * fixture's engine, then a block naming one as "*number" is parsed and read, and the result is
 * looked up by group and box id. Reading only creates volumes; neighbours are expected after a
 * separate LinkVolumes call, made once all the boxes are in. Refused blocks are recognised by
 * their error text and by the lookup returning null.
 */
#include "LevelFixture.h"

#include "paths/PathGroup.h"
#include "paths/PathManager.h"
#include "paths/PathVolume.h"

#include "EntParser.h"

using namespace LevelTest;

namespace
{
    class PathVolumeTest : public LevelFixture
    {
    protected:
        // A "pathvolume" block on brush model number, read by the manager; returns the error text.
        std::string Read(const std::vector<std::pair<std::string, std::string>>& keys)
        {
            // Kept in a named local because the parser is given a bare pointer to its characters.
            const std::string text = Block("pathvolume", keys);
            Vandrel::EntParser reader(text.c_str());
            // Capturing begins after the parser is built, so the returned text holds only what is
            // written from here on.
            TestSupport::CerrCapture err;
            paths.ReadPathVolume(reader);
            return err.Text();
        }
        // Brush model number as a box, read into group/box.
        void Box(int number, char group, char box, const D3DXVECTOR3& mins, const D3DXVECTOR3& maxs)
        {
            // The model has to be registered before the block that names it is read. The error
            // text is dropped here, so a refused box shows up only as a null from Volume.
            AddBrushModel(number, mins, maxs);
            Read({{"model", "*" + std::to_string(number)}, {"groupID", std::string(1, group)},
                  {"boxID", std::string(1, box)}});
        }
        // Null when either the group or the box in it is unknown, so tests can compare the result
        // directly.
        PathVolume* Volume(char group, char box) const
        {
            PathGroup* g = paths.FindGroup(group);
            return g ? g->FindVolume(box) : nullptr;
        }
        PathManager paths;
    };

TEST(PathVolume, CornersInTheirOrderAndBoundsIncludedInContains)
{
    PathVolume v('1', 'a');
    v.SetCorners(D3DXVECTOR3(0, 10, 20), D3DXVECTOR3(1, 11, 21));
    v.SetCentre(D3DXVECTOR3(0, 10, 20), D3DXVECTOR3(1, 11, 21));
    // From the high corner to the low one, x changing slowest. The sixth and seventh entries break
    // the countdown: (0, 10, 21) comes before (0, 11, 20), so the list can't be rebuilt with a
    // plain triple loop.
    const std::vector<D3DXVECTOR3> expected = {{1, 11, 21}, {1, 11, 20}, {1, 10, 21}, {1, 10, 20},
                                               {0, 11, 21}, {0, 10, 21}, {0, 11, 20}, {0, 10, 20}};
    EXPECT_EQ(v.GetCorners(), expected);
    EXPECT_EQ(v.GetCentre(), D3DXVECTOR3(0.5f, 10.5f, 20.5f));
    EXPECT_EQ(v.GetHalfDiagonal(), D3DXVECTOR3(0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(v.Contains(D3DXVECTOR3(0, 10, 20)));
    EXPECT_TRUE(v.Contains(D3DXVECTOR3(1, 11, 21)));
    EXPECT_FALSE(v.Contains(D3DXVECTOR3(1.01f, 10.5f, 20.5f)));
    EXPECT_TRUE(v.ContainsBoth(D3DXVECTOR3(0.2f, 10.2f, 20.2f), D3DXVECTOR3(0.9f, 10.9f, 20.9f)));
    // Only the second point's z, 21.9 against a top of 21, is outside; one point out is enough to
    // fail.
    EXPECT_FALSE(v.ContainsBoth(D3DXVECTOR3(0.2f, 10.2f, 20.2f), D3DXVECTOR3(0.9f, 10.9f, 21.9f)));
}

TEST_F(PathVolumeTest, BlocksWithoutAGroupOrWithATakenBoxIdMakeNothing)
{
    AddBrushModel(1, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 10, 10));
    AddBrushModel(2, D3DXVECTOR3(50, 0, 0), D3DXVECTOR3(60, 10, 10));
    Read({{"model", "*1"}});
    // Group "0" counts as no group, the same as leaving the key out.
    Read({{"model", "*1"}, {"groupID", "0"}});
    EXPECT_TRUE(paths.GetGroups().empty());
    Read({{"model", "*1"}, {"groupID", "a"}, {"boxID", "5"}});
    Read({{"model", "*2"}, {"groupID", "a"}, {"boxID", "5"}});
    ASSERT_EQ(paths.FindGroup('a')->GetVolumes().size(), 1u);
    // Model 2 would have put the centre at (55, 5, 5).
    EXPECT_EQ(Volume('a', '5')->GetCentre(), D3DXVECTOR3(5, 5, 5)) << "the first block wins";
    Read({{"model", "*2"}, {"group", "b"}});
    ASSERT_NE(Volume('b', '0'), nullptr) << "\"group\" answers \"groupID\"; the box id defaults to '0'";
}

TEST_F(PathVolumeTest, ABrushThatIsNotASixSidedBoxOfTheLevelIsRefused)
{
    // The last argument gives the brush nine planes here and five below, so both too many and too
    // few are tried.
    AddBrushModel(3, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 10, 10), 9);
    AddBrushModel(4, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 10, 10), 5);
    const struct
    {
        const char* model;
        const char* why;
    } cases[] = {{"*3", "six sides"}, {"*4", "six sides"}, {"*-1", "not a brush model"}, {"*77", "not a brush model"},
                 {"*0", "not a brush model"}, {"door", "not a brush model"}, {"*2x", "not a brush model"}};
    for (const auto& c : cases)
    {
        const std::string err = Read({{"model", c.model}, {"groupID", "a"}, {"boxID", "1"}});
        EXPECT_NE(err.find(c.why), std::string::npos) << c.model << ": " << err;
        EXPECT_EQ(Volume('a', '1'), nullptr) << c.model;
    }
    // Only 3, 4 and 77 reach the engine. The negative number, zero, "door" and the trailing letter
    // in "*2x" are turned down from the text alone.
    const std::vector<std::string> asked = engine.CallsStartingWith("GetBrushModelPlanes");
    EXPECT_EQ(asked, (std::vector<std::string>{"GetBrushModelPlanes 3", "GetBrushModelPlanes 4", "GetBrushModelPlanes 77"}))
        << "only counted, never filled";
}

TEST_F(PathVolumeTest, TheSixPlanesAreTakenFromTheBrush)
{
    AddBrushModel(5, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 10, 10));
    // No face of a box from 0 to 10 lies at 7, so this distance can only come from the brush and
    // not from planes rebuilt out of the bounds.
    engine.brushModels[5].planes[3] = D3DXPLANE(0, -1, 0, 7);
    Read({{"model", "*5"}, {"groupID", "a"}, {"boxID", "1"}});
    ASSERT_NE(Volume('a', '1'), nullptr);
    EXPECT_EQ(Volume('a', '1')->GetPlanes()[3].d, 7.0f);
}

TEST_F(PathVolumeTest, LinksJoinOverlappingAndTouchingBoxesOfOneGroupBothWays)
{
    Box(1, 'a', '1', D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(100, 100, 100));
    Box(2, 'a', '2', D3DXVECTOR3(100, 0, 0), D3DXVECTOR3(200, 100, 100));     // shares a face with 1
    Box(3, 'a', '3', D3DXVECTOR3(150, 50, 50), D3DXVECTOR3(300, 150, 150));   // overlaps 2
    Box(4, 'a', '4', D3DXVECTOR3(500, 0, 0), D3DXVECTOR3(600, 100, 100));     // alone
    Box(5, 'b', '1', D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(100, 100, 100));       // same place, other group
    paths.LinkVolumes();
    auto ids = [](PathVolume* v) {
        std::string text;
        for (PathVolume* n : v->GetNeighbours())
            text += n->GetBoxId();
        return text;
    };
    EXPECT_EQ(ids(Volume('a', '1')), "2");
    // Links are not passed on: 1 and 3 both join 2, but a gap from x 100 to 150 keeps them apart.
    EXPECT_EQ(ids(Volume('a', '2')), "13");
    EXPECT_EQ(ids(Volume('a', '3')), "2");
    EXPECT_EQ(ids(Volume('a', '4')), "");
    EXPECT_EQ(ids(Volume('b', '1')), "");
}

TEST_F(PathVolumeTest, FindVolumeTakesTheOnlyHolderOrTheNearestCentre)
{
    Box(1, 'a', '1', D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(100, 100, 100));
    Box(2, 'a', '2', D3DXVECTOR3(80, 0, 0), D3DXVECTOR3(300, 100, 100));
    EXPECT_EQ(paths.FindVolume(D3DXVECTOR3(10, 50, 50)), Volume('a', '1'));
    EXPECT_EQ(paths.FindVolume(D3DXVECTOR3(200, 50, 50)), Volume('a', '2'));
    // The centres are at x 50 and x 190, so the distances are 45 and 95.
    EXPECT_EQ(paths.FindVolume(D3DXVECTOR3(95, 50, 50)), Volume('a', '1')) << "in both: centre 1 is nearer";
    EXPECT_EQ(paths.FindVolume(D3DXVECTOR3(1000, 50, 50)), nullptr) << "outside every volume";
}

TEST_F(PathVolumeTest, AVolumeWhoseCentreIsThePointGivesWayToTheNextHolder)
{
    Box(1, 'a', '1', D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(100, 100, 100));
    Box(3, 'a', '3', D3DXVECTOR3(20, 0, 0), D3DXVECTOR3(200, 100, 100));
    // Volume 1 is at distance 0 and volume 3, centred at x 110, at distance 60, yet 3 is the
    // answer. A zero distance does not win while another volume holds the point.
    EXPECT_EQ(paths.FindVolume(D3DXVECTOR3(50, 50, 50)), Volume('a', '3'));
}
}  // namespace
