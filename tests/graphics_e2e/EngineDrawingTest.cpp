// The engine's own drawing in a real window on the GL device, read back from the back buffer:
// text with a font, a picture with the shared sprite, the debug primitives and the console.
#include "console/Console.h"
#include "filesystem/FileSystem.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/PrimitiveTool.h"
#include "graphics/SpriteTexture.h"

#include "BackBufferReadback.h"
#include "BmpWriter.h"
#include "FontWriter.h"
#include "ScratchDir.h"
#include "platform/d3d9test.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Vandrel;

namespace
{
    const UINT kWidth = 800, kHeight = 600;

    struct Rect
    {
        int left, top, right, bottom;   // right and bottom exclusive
        bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    };

    class EngineDrawing : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (!std::getenv("DISPLAY"))
                GTEST_SKIP() << "no display";
            m_oldOut = std::cout.rdbuf(m_out.rdbuf());
            ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
            m_window = SDL_CreateWindow("engine drawing test", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
            ASSERT_NE(m_window, nullptr) << SDL_GetError();

            TestSupport::FontFile font;
            font.cyTex = 16;   // the glyphs, one line (10 pixels) high, lie wholly inside the atlas
            m_dir.Write("fonts/test.qjvfont", font.Bytes());
            const auto bmp = TestSupport::MakeBmp(8, 6, [](int, int) { return 0x00FF00u; });
            m_dir.Write("pics/green.bmp", std::string(bmp.begin(), bmp.end()));
            const auto back = TestSupport::MakeBmp(8, 8, [](int, int) { return 0x204060u; });
            m_dir.Write("pics/conback.bmp", std::string(back.begin(), back.end()));
            m_fileSystem = std::make_unique<FileSystem>();
            m_fileSystem->AddArchive(String(m_dir.Path().c_str()));
            g_FileSystem = m_fileSystem.get();

            DisplaySettings settings;
            std::memset(&settings, 0, sizeof settings);
            settings.width = kWidth, settings.height = kHeight, settings.refreshRate = 60, settings.bpp = 32;
            settings.gamma = 1.0f, settings.anisotropy = 1, settings.windowed = true;
            m_graphics = std::make_unique<Graphics>(reinterpret_cast<HWND>(m_window), 0, &settings);
            g_Graphics = m_graphics.get();
            m_tool = std::make_unique<PrimitiveTool>();
        }

        void TearDown() override
        {
            m_tool.reset();
            Cached<Font>::Clear();
            Cached<SpriteTexture>::Clear();
            g_Graphics = nullptr;
            m_graphics.reset();
            g_FileSystem = nullptr;
            m_fileSystem.reset();
            if (m_window)
                SDL_DestroyWindow(m_window);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            if (m_oldOut)
                std::cout.rdbuf(m_oldOut);
        }

        // One frame in the engine's order: the debug primitives, then the 2D batch.
        template <typename Draw2D>
        std::vector<DWORD> Frame(Draw2D draw2D)
        {
            IDirect3DDevice9* device = m_graphics->GetDevice();
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            device->BeginScene();
            m_tool->Draw();
            m_graphics->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            ID3DXSprite* sprite = m_graphics->GetSprite();
            sprite->Begin(D3DXSPRITE_ALPHABLEND);
            draw2D();
            sprite->End();
            device->EndScene();
            std::vector<DWORD> pixels = TestSupport::ReadBackBuffer(device, kWidth, kHeight);
            device->Present(nullptr, nullptr, nullptr, nullptr);
            return pixels;
        }

        static DWORD At(const std::vector<DWORD>& pixels, int x, int y) { return pixels[size_t(y) * kWidth + x] & 0xFFFFFF; }

        ScratchDir m_dir;
        std::ostringstream m_out;
        std::streambuf* m_oldOut = nullptr;
        SDL_Window* m_window = nullptr;
        std::unique_ptr<FileSystem> m_fileSystem;
        std::unique_ptr<Graphics> m_graphics;
        std::unique_ptr<PrimitiveTool> m_tool;
    };

TEST_F(EngineDrawing, TextPictureAndDebugPrimitivesWhereTheyBelong)
{
    // Identity view and projection: world x and y are clip coordinates.
    m_tool->AddLine(D3DXVECTOR3(-0.5f, -0.5f, 0.5f), D3DXVECTOR3(0.5f, -0.5f, 0.5f), 0xFFFF0000, 1.0f);
    m_tool->AddPoint(D3DXVECTOR3(0.5f, 0.5f, 0.5f), 0xFF0000FF, 1.0f);
    const D3DXVECTOR3 axes[3] = {D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 1)};
    m_tool->AddBox(D3DXVECTOR3(-0.5f, 0.5f, 0.5f), axes, D3DXVECTOR3(0.1f, 0.1f, 0.0f), 0xFFFF0000, 1.0f);
    Font* font = Cached<Font>::Get("test", true);
    SpriteTexture* picture = Cached<SpriteTexture>::Get("green", true);
    ASSERT_EQ(picture->GetWidth(), 8u);

    // "MMMM": four glyphs three pixels wide, one line high.
    const char* text = "MMMM";
    SIZE size;
    font->Measure(&size, text);
    ASSERT_EQ(size.cx, 4 * TestSupport::GlyphWidth('M'));
    ASSERT_EQ(size.cy, 10);
    const std::vector<DWORD> pixels = Frame([&] {
        font->Draw(100, 40, 0xFFFFFFFF, text);
        const D3DXVECTOR2 at(300, 200);
        picture->Draw(&at, nullptr, nullptr, nullptr, 0, 0xFFFFFFFF);
    });

    struct Expected
    {
        const char* what;
        Rect within;     // where its pixels may be
        Rect filled;     // pixels that must all have its colour
        DWORD colour;
        int atLeast;     // pixels of its colour inside "within"
    };
    const Expected expected[] = {
        {"text", {100, 40, 100 + size.cx, 50}, {100, 40, 100 + size.cx, 50}, 0xFFFFFF, size.cx * 10},
        {"picture", {300, 200, 308, 206}, {300, 200, 308, 206}, 0x00FF00, 48},
        // The line y = -0.5 across x = -0.5 .. 0.5: row 450, columns 200 to 599.
        {"line", {198, 447, 603, 453}, {0, 0, 0, 0}, 0xFF0000, 395},
        // A point of the minimum size 10 around (600, 150).
        {"point", {593, 143, 608, 158}, {597, 147, 603, 153}, 0x0000FF, 80},
        // The box outline from (160, 120) to (240, 180).
        {"box", {157, 117, 243, 183}, {0, 0, 0, 0}, 0xFFFFFF, 270},
    };
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.what);
        int count = 0;
        for (int y = e.within.top; y < e.within.bottom; ++y)
            for (int x = e.within.left; x < e.within.right; ++x)
            {
                const DWORD p = At(pixels, x, y);
                count += p == e.colour;
                if (e.filled.Contains(x, y))
                {
                    EXPECT_EQ(p, e.colour) << x << ", " << y;
                }
            }
        EXPECT_GE(count, e.atLeast);
    }
    // The inside of the box stays empty, and so does everything outside the expected places.
    EXPECT_EQ(At(pixels, 200, 150), 0u);
    int stray = 0;
    for (int y = 0; y < int(kHeight); ++y)
        for (int x = 0; x < int(kWidth); ++x)
        {
            bool inside = false;
            for (const Expected& e : expected)
                inside = inside || e.within.Contains(x, y);
            stray += !inside && At(pixels, x, y) != 0;
        }
    EXPECT_EQ(stray, 0);

    // Expired primitives are drawn no more; the picture still is.
    m_tool->Update(2.0f);
    const std::vector<DWORD> later = Frame([&] {
        const D3DXVECTOR2 at(300, 200);
        picture->Draw(&at, nullptr, nullptr, nullptr, 0, 0xFFFFFFFF);
    });
    EXPECT_EQ(At(later, 304, 203), 0x00FF00u);
    EXPECT_EQ(At(later, 400, 450), 0u);
    EXPECT_EQ(At(later, 600, 150), 0u);
}

TEST_F(EngineDrawing, TheOpenConsoleShowsItsBackgroundAndTextInsideTheScene)
{
    const ConsoleSettings settings{0.5f, 300, "}", "pics/conback.bmp", "test", 0xFFFFFFFF};
    Console console(&settings);
    console.PrintLine("MMMM");
    console.Show(true);
    console.Update(1.0f);
    ASSERT_FLOAT_EQ(console.GetSlideProgress(), 1.0f);
    SIZE size;
    Cached<Font>::Get("test", true)->Measure(&size, "MMMM");

    IDirect3DDevice9* device = m_graphics->GetDevice();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    console.Render();
    ASSERT_EQ(device->EndScene(), D3D_OK);
    const std::vector<DWORD> pixels = TestSupport::ReadBackBuffer(device, kWidth, kHeight);

    // The panel covers the top half: its background where there is no text, nothing below it.
    const struct
    {
        int x, y;
        DWORD colour;
    } expected[] = {{700, 20, 0x204060}, {400, 150, 0x204060}, {799, 299, 0x204060}, {400, 300, 0}, {400, 599, 0}};
    for (const auto& e : expected)
        EXPECT_EQ(At(pixels, e.x, e.y), e.colour) << e.x << ", " << e.y;
    // The printed line shows whole above the edit line (one line high, 28 text rows of 10 pixels),
    // and the edit line shows its prompt.
    int text = 0, editLine = 0;
    for (int y = 0; y < 280; ++y)
        for (int x = 0; x < size.cx; ++x)
            text += At(pixels, x, y) == 0xFFFFFF;
    for (int y = 280; y < 290; ++y)
        for (int x = 0; x < 40; ++x)
            editLine += At(pixels, x, y) == 0xFFFFFF;
    EXPECT_EQ(text, size.cx * 10);
    EXPECT_GT(editLine, 0);
}
}  // namespace
