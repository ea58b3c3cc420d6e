// The game's centred messages read off a shot: the lines of white text down the middle of the
// view, and which of the texts a test expects they are, each line as wide as the data set's message
// font writes it.
#pragma once

#include "PlayedGame.h"

#include <string>
#include <vector>

namespace Played
{
    // A line's ink: its first and last rows and columns.
    struct TextLine
    {
        int top = 0, bottom = 0, left = 0, right = 0;
    };

    // The lines of a white message centred on the menu's display width, from the top of the
    // message band down, in order.
    std::vector<TextLine> MessageLines(const Image& shot);

    class MessageReader
    {
    public:
        // The widths of the characters of the message font ("arial20") of the data set.
        MessageReader();

        // The text's lines, in that font.
        std::vector<int> LineWidths(const std::string& text) const;
        // Which of the texts the shot shows: its index; kNone without a message, kOther for a
        // message that is none of them.
        int Shown(const Image& shot, const std::vector<std::string>& texts) const;

        static constexpr int kNone = -1;
        static constexpr int kOther = -2;

    private:
        std::vector<int> m_widths;   // of the characters 32 to 126
    };
}
