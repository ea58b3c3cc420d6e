// A renderer on the CPU gets a frame from the GL backend in pieces, GL flushed between draws: the
// frames it draws so are the frames it draws sent whole at Present.
#include "platform/d3d9test.h"

#include "SceneSequence.h"
#include "WindowDevice.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
    class MidFrameFlush : public TestSupport::WindowDeviceTest
    {
    protected:
        // The back buffer after the given frames of the scene, GL flushed every drawsPerFlush
        // draws (0: never between draws); the draws and the flushes between them counted.
        std::vector<DWORD> Draw(int drawsPerFlush, int frames, int& draws, uint64_t& flushes)
        {
            // Present starts the count of draws afresh.
            EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
            D3D9TestDrawsPerFlush(device, drawsPerFlush);
            const uint64_t before = D3D9TestMidFrameFlushes(device);
            TestSupport::SceneSequence scene(device);
            draws = 0;
            for (int i = 0; i < frames; ++i)
                scene.Frame(draws);
            std::vector<DWORD> pixels = ReadBack();
            flushes = D3D9TestMidFrameFlushes(device) - before;
            return pixels;
        }
    };

TEST_F(MidFrameFlush, OnlyARendererOnTheCpuIsFlushedBetweenDraws)
{
    const char* renderer = RendererName();
    ASSERT_NE(renderer, nullptr);
    const int drawsPerFlush = D3D9TestDrawsPerFlush(device, -1);
    if (D3D9TestSoftwareRasteriser(renderer))
    {
        EXPECT_GT(drawsPerFlush, 0) << renderer;
        // As many frames as that, each of several draws, are flushed between their draws.
        int draws = 0;
        uint64_t flushes = 0;
        Draw(drawsPerFlush, drawsPerFlush, draws, flushes);
        EXPECT_EQ(flushes, uint64_t(draws / drawsPerFlush));
        EXPECT_GT(flushes, 0u);
    }
    else
        EXPECT_EQ(drawsPerFlush, 0) << renderer;
}

TEST_F(MidFrameFlush, AFrameFlushedBetweenDrawsDrawsTheSamePixels)
{
    for (int frames : {1, 3})
    {
        int wholeDraws = 0;
        uint64_t wholeFlushes = 0;
        const std::vector<DWORD> whole = Draw(0, frames, wholeDraws, wholeFlushes);
        EXPECT_EQ(wholeFlushes, 0u);
        // The frame is no blank: the scene's parts show in many colours.
        std::set<DWORD> colours(whole.begin(), whole.end());
        EXPECT_GT(colours.size(), 50u);
        for (int drawsPerFlush : {1, 3})
        {
            int draws = 0;
            uint64_t flushes = 0;
            const std::vector<DWORD> pieces = Draw(drawsPerFlush, frames, draws, flushes);
            EXPECT_EQ(draws, wholeDraws);
            EXPECT_EQ(flushes, uint64_t(draws / drawsPerFlush)) << drawsPerFlush << " draws a flush";
            ASSERT_EQ(pieces.size(), whole.size());
            size_t differing = 0;
            for (size_t i = 0; i < pieces.size(); ++i)
                differing += pieces[i] != whole[i];
            EXPECT_EQ(differing, 0u) << frames << " frames, " << drawsPerFlush << " draws a flush";
        }
    }
}
}  // namespace
