// Helpers of the console tests: capturing the error stream and reading back printed rows.
#pragma once

#include "console/ConsoleBase.h"

#include "StreamCapture.h"

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace ConsoleTest
{
    using CaptureErr = TestSupport::CerrCapture;

    inline std::string TrimRight(std::string text)
    {
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    }

    // The count newest rows of the scroll-back, oldest first, without their trailing blanks.
    inline std::vector<std::string> NewestRows(Vandrel::ConsoleBase& console, int count)
    {
        std::vector<std::string> rows;
        std::istringstream text(console.GetText(static_cast<int>(console.GetHeight()) - 1, count));
        std::string row;
        while (std::getline(text, row))
            rows.push_back(TrimRight(row));
        return rows;
    }

    // The rows printed since the buffer was empty (the rows after the last blank run at the top).
    inline std::vector<std::string> PrintedRows(Vandrel::ConsoleBase& console)
    {
        std::vector<std::string> rows = NewestRows(console, static_cast<int>(console.GetHeight()));
        size_t first = 0;
        while (first < rows.size() && rows[first].empty())
            ++first;
        return std::vector<std::string>(rows.begin() + first, rows.end());
    }
}
