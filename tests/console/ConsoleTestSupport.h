// Helpers of the console tests: capturing the error stream and reading back printed rows.
#pragma once

#include "console/ConsoleBase.h"

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace ConsoleTest
{
    // Sends the error stream into a string for the life of the object.
    class CaptureErr
    {
    public:
        CaptureErr() : m_old(std::cerr.rdbuf(m_text.rdbuf())) {}
        ~CaptureErr() { std::cerr.rdbuf(m_old); }
        std::string Text() const { return m_text.str(); }

    private:
        std::ostringstream m_text;
        std::streambuf* m_old;
    };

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
