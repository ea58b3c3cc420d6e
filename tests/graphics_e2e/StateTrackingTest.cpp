// The GL backend sets at a draw only the groups of state that changed: the frames it draws so are
// the frames it draws setting every group at every draw.
#include "platform/d3d9test.h"

#include "SceneSequence.h"
#include "WindowDevice.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
    class StateTracking : public TestSupport::WindowDeviceTest
    {
    protected:
        // The back buffer after the given frames of the scene, the last one read.
        std::vector<DWORD> Draw(bool tracking, int frames, uint64_t& applied, uint64_t& skipped)
        {
            D3D9TestTrackStateChanges(device, tracking);
            uint64_t applied0 = 0, skipped0 = 0;
            D3D9TestStateGroupCounts(device, &applied0, &skipped0);
            TestSupport::SceneSequence scene(device);
            int draws = 0;
            for (int i = 0; i < frames; ++i)
                scene.Frame(draws);
            std::vector<DWORD> pixels = ReadBack();
            D3D9TestStateGroupCounts(device, &applied, &skipped);
            applied -= applied0;
            skipped -= skipped0;
            return pixels;
        }
    };

TEST_F(StateTracking, TrackedAndFullStateDrawTheSamePixels)
{
    // One frame from a fresh device, and frames drawn after others (states left over from the last).
    for (int frames : {1, 3})
    {
        uint64_t trackedApplied = 0, trackedSkipped = 0, fullApplied = 0, fullSkipped = 0;
        const std::vector<DWORD> tracked = Draw(true, frames, trackedApplied, trackedSkipped);
        const std::vector<DWORD> full = Draw(false, frames, fullApplied, fullSkipped);
        ASSERT_EQ(tracked.size(), full.size());
        size_t differing = 0;
        for (size_t i = 0; i < tracked.size(); ++i)
            differing += tracked[i] != full[i];
        EXPECT_EQ(differing, 0u) << frames << " frames";
        // The frame is no blank: the scene's parts show in many colours.
        std::set<DWORD> colours(full.begin(), full.end());
        EXPECT_GT(colours.size(), 50u);
        // Tracking left groups as they were; the full path set every group every time.
        EXPECT_GT(trackedSkipped, trackedApplied) << frames << " frames";
        EXPECT_EQ(fullSkipped, 0u);
        EXPECT_GT(fullApplied, trackedApplied);
    }
}
}  // namespace
