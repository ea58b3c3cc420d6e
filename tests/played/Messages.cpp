#include "Messages.h"

#include "Screens.h"
#include "../content/ContentFiles.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace Played
{
    namespace
    {
        // The message is written from y 240 down, up to six lines of 24 pixels.
        constexpr int kFirstRow = 232;
        constexpr int kLastRow = 400;
        // Strokes of the white text: runs of 1 to 10 white pixels along a row (a lit wall's long
        // bright patches are not).
        constexpr int kLongestStroke = 10;
        // The widest gap between the columns a line's strokes cover (a space and its letters' sides).
        constexpr int kWidestGap = 24;
        // A line's ink is a few pixels narrower than the widths of its characters.
        constexpr int kInkShortfall = 10;
        constexpr int kOffCentre = 4;

        struct Run
        {
            int left, right;
        };

        std::vector<Run> Strokes(const Image& shot, int y)
        {
            std::vector<Run> runs;
            int start = -1;
            for (int x = 0; x <= shot.width; ++x)
            {
                const unsigned char* p = x < shot.width ? shot.At(x, y) : nullptr;
                const bool white = p && std::min({p[0], p[1], p[2]}) >= 245;
                if (white && start < 0)
                    start = x;
                else if (!white && start >= 0)
                {
                    if (x - start <= kLongestStroke)
                        runs.push_back(Run{start, x - 1});
                    start = -1;
                }
            }
            return runs;
        }

        // Of the columns the strokes of rows top to bottom cover, the stretch without wide gaps
        // that crosses the middle of the display; left -1 when none does.
        Run AcrossTheMiddle(const Image& shot, int top, int bottom)
        {
            std::vector<bool> covered(size_t(shot.width), false);
            for (int y = top; y <= bottom; ++y)
                for (const Run& r : Strokes(shot, y))
                    for (int x = r.left; x <= r.right; ++x)
                        covered[size_t(x)] = true;
            // The farthest covered column from the middle on one side (step -1 or 1) before a gap.
            const auto reach = [&](int step) {
                int last = -1;
                for (int x = kMenuWidth / 2, gap = 0; x >= 0 && x < shot.width && gap <= kWidestGap; x += step)
                {
                    if (covered[size_t(x)])
                        last = x, gap = 0;
                    else
                        ++gap;
                }
                return last;
            };
            const int left = reach(-1), right = reach(1);
            if (left < 0 || right < 0)
                return Run{-1, -1};
            return Run{left, right};
        }
    }

    std::vector<TextLine> MessageLines(const Image& shot)
    {
        std::vector<TextLine> lines;
        if (shot.width != kMenuWidth)
            return lines;
        // Rows of strokes, a gap of one or two rows within a line (the dots of "i" and "j").
        std::vector<TextLine> rows;
        for (int y = kFirstRow; y <= kLastRow && y < shot.height; ++y)
        {
            if (Strokes(shot, y).size() < 2)
                continue;
            if (!rows.empty() && y - rows.back().bottom <= 3)
                rows.back().bottom = y;
            else
                rows.push_back(TextLine{y, y, 0, 0});
        }
        for (TextLine line : rows)
        {
            // Lines of a few rows are no letters.
            if (line.bottom - line.top < 5)
                continue;
            const Run across = AcrossTheMiddle(shot, line.top, line.bottom);
            if (across.left < 0)
                continue;
            line.left = across.left;
            line.right = across.right;
            lines.push_back(line);
        }
        return lines;
    }

    MessageReader::MessageReader()
    {
        const ContentFiles::FontFile font = ContentFiles::ReadFont("arial20");
        for (const ContentFiles::Glyph& g : font.glyphs)
            m_widths.push_back(g.Width());
    }

    std::vector<int> MessageReader::LineWidths(const std::string& text) const
    {
        // Empty lines are not written; characters outside the font's are written as spaces.
        std::vector<int> widths;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
        {
            if (line.empty())
                continue;
            int width = 0;
            for (const unsigned char c : line)
                width += m_widths.at(c >= 32 && c < 127 ? c - 32 : 0);
            widths.push_back(width);
        }
        return widths;
    }

    int MessageReader::Shown(const Image& shot, const std::vector<std::string>& texts) const
    {
        const std::vector<TextLine> lines = MessageLines(shot);
        if (lines.empty())
            return kNone;
        for (size_t i = 0; i < texts.size(); ++i)
        {
            const std::vector<int> widths = LineWidths(texts[i]);
            if (widths.size() != lines.size())
                continue;
            bool same = true;
            for (size_t l = 0; l < lines.size() && same; ++l)
            {
                const int ink = lines[l].right - lines[l].left + 1;
                same = ink <= widths[l] && ink >= widths[l] - kInkShortfall &&
                       std::abs(lines[l].left + lines[l].right + 1 - kMenuWidth) <= 2 * kOffCentre;
            }
            if (same)
                return int(i);
        }
        return kOther;
    }
}
