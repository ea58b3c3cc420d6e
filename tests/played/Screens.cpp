/*
 * Judges a shot of the game's window by its pixels, with fixed thresholds and no state. Pictures
 * are compared through TestSupport::Difference, while the HUD, coloured text, messages and console
 * are recognised by counting or summing colours in fixed places. The tests poll these checks on
 * successive shots, so a shot of an unexpected size gives a plain no, a -1 or a smaller count.
 */
#include "Screens.h"

#include <algorithm>

namespace Played
{
    const Rect kMessageBand{150, 242, 500, 70};
    const Rect kAboveMessage{150, 160, 500, 70};

    Rect Centred(const Image& picture)
    {
        return Rect{(kMenuWidth - picture.width) / 2, (kMenuHeight - picture.height) / 2, picture.width, picture.height};
    }

    double PictureDifference(const Image& shot, const Image& picture, int x, int y, const Rect& part)
    {
        return TestSupport::Difference(shot, x + part.x, y + part.y, picture, part.x, part.y, part.width, part.height);
    }

    bool PageShown(const Image& shot, const Image& page, int strip)
    {
        // The size is tested first, so the comparison runs only on a shot that holds the whole
        // strip.
        return shot.width == kMenuWidth && shot.height == kMenuHeight &&
               PictureDifference(shot, page, 0, 0, Rect{0, 0, kMenuWidth, strip}) < 2.0;
    }

    namespace
    {
        // The pixels of the rectangle that are of the kind.
        template <typename Kind> int CountPixels(const Image& shot, const Rect& area, Kind kind)
        {
            int count = 0;
            // Clipped to the shot on all four sides: a rectangle partly outside counts its
            // overlap, one wholly outside gives 0.
            for (int y = std::max(area.y, 0); y < area.y + area.height && y < shot.height; ++y)
                for (int x = std::max(area.x, 0); x < area.x + area.width && x < shot.width; ++x)
                    count += kind(shot.At(x, y));
            return count;
        }
    }

    int RedPixels(const Image& shot, const Rect& area)
    {
        return CountPixels(shot, area, [](const unsigned char* p) { return p[0] > 180 && p[1] < 70 && p[2] < 70; });
    }

    int GreenPixels(const Image& shot, const Rect& area)
    {
        return CountPixels(shot, area, [](const unsigned char* p) {
            // The margin over red keeps out near-greys: 130 green with 100 red fails, as 130 is
            // not above 140.
            return p[1] > 120 && p[0] < 120 && p[2] < 120 && p[1] > p[0] + 40;
        });
    }

    namespace
    {
        bool LifeRed(const unsigned char* p) { return p[0] > 150 && p[1] < 60 && p[2] < 60; }
    }

    int LifeRows(const Image& shot)
    {
        if (shot.width < 100 || shot.height < 200)
            return -1;
        int rows = 0;
        // A row counts when at least 16 of its 30 pixels are red.
        for (int y = 0; y < 200; ++y)
            rows += CountPixels(shot, Rect{10, y, 30, 1}, LifeRed) > 15;
        return rows;
    }

    bool LifeBarShown(const Image& shot)
    {
        if (shot.width < 100 || shot.height < 200)
            return false;
        // More than 2250 of the 4500 pixels must be red.
        return CountPixels(shot, Rect{10, 20, 30, 150}, LifeRed) > 30 * 150 / 2;
    }

    int ShortWhiteRuns(const Image& shot, const Rect& area)
    {
        int runs = 0;
        for (int y = area.y; y < area.y + area.height && y < shot.height; ++y)
        {
            int run = 0;
            // Goes one column past the end, where p is null, so that a run touching the right edge
            // is closed and counted too.
            for (int x = area.x; x <= area.x + area.width && x <= shot.width; ++x)
            {
                const unsigned char* p = x < area.x + area.width && x < shot.width ? shot.At(x, y) : nullptr;
                if (p && std::min({p[0], p[1], p[2]}) >= 245)
                    ++run;
                else
                {
                    runs += run >= 1 && run <= 10;
                    run = 0;
                }
            }
        }
        return runs;
    }

    bool MessageShown(const Image& shot)
    {
        const int strokes = ShortWhiteRuns(shot, kMessageBand);
        return shot.width == kMenuWidth && strokes > 1000 && strokes > 2 * ShortWhiteRuns(shot, kAboveMessage);
    }

    bool ConsoleDown(const Image& shot)
    {
        double red = 0, blue = 0;
        for (int y = 0; y < 60 && y < shot.height; ++y)
            for (int x = 300; x < 800 && x < shot.width; ++x)
            {
                red += shot.At(x, y)[0];
                blue += shot.At(x, y)[2];
            }
        // Blue must lead red by over 15 a pixel on average across the full 500 by 60 area, 450000
        // in sum; a smaller shot faces the same total.
        return blue > red + 60 * 500 * 15.0;
    }
}
