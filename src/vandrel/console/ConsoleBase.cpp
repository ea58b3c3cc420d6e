/*
 * Turns window messages into an edited line, runs that line as a command and keeps the output as
 * rows of text. HandleMessage edits the line; Enter prints it, passes it to ExecuteLine and stores
 * it in the history. Printed text collects in a pending row below the readable ones until NewRow
 * moves everything up. Resize has to come first: until then printing is dropped and typed
 * characters are refused. Tab completion keeps its place as iterators into the two maps, so
 * changes to the maps reset it.
 */
#include "console/ConsoleBase.h"

#include "ConsoleFunc0.h"
#include "core/Check.h"
#include "platform/win32_window.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <strings.h>

namespace Vandrel
{
    namespace
    {
        const unsigned kMinWidth = 80;
        const unsigned kMaxWidth = 512;
        const unsigned kMinHeight = 25;
        const unsigned kMaxHeight = 512;
        const int kMaxPrompt = 4;
        const size_t kHistorySize = 10;

        // Classes of the C locale, on unsigned bytes.
        bool IsControl(unsigned char ch) { return ch < 32 || ch == 127; }
        bool IsSpace(unsigned char ch)
        {
            return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
        }
    }

    // Names that differ only in case are one key to both maps, so CmdList finds cmdlist and
    // registering it again is a duplicate.
    bool NoCaseLess::operator()(const String& a, const String& b) const
    {
        return ::strcasecmp(a, b) < 0;
    }

    // Both completion iterators at end() mean that no completion is running. The maps are declared
    // before the iterators and so exist when these are initialised.
    ConsoleBase::ConsoleBase()
        : m_line(kMaxPrompt + 1, '\0'),
          m_historyIndex(-1),
          m_width(0),
          m_height(0),
          m_column(0),
          m_lineLength(0),
          m_viewEnd(0),
          m_pendingRow(0),
          m_completeVar(m_vars.end()),
          m_completeFunc(m_funcs.end())
    {
        AddFunction("cmdlist", CreateConsoleFunc(this, &ConsoleBase::CmdList));
        AddFunction("varlist", CreateConsoleFunc(this, &ConsoleBase::VarList));
    }

    ConsoleBase::~ConsoleBase()
    {
        for (auto& entry : m_funcs)
            delete entry.second;
        for (auto& entry : m_vars)
            delete entry.second;
    }

    // Corrects the caller's variables in place: 60 by 600 becomes 80 by 512, with a message for
    // each.
    void ConsoleBase::ClampSize(unsigned& width, unsigned& height)
    {
        auto clamp = [](unsigned& value, unsigned low, unsigned high, const char* what) {
            if (value < low)
            {
                std::cerr << value << " is too small for console " << what << ". Clamped to " << low << std::endl;
                value = low;
            }
            else if (value > high)
            {
                std::cerr << value << " is too large for console " << what << ". Clamped to " << high << std::endl;
                value = high;
            }
        };
        clamp(width, kMinWidth, kMaxWidth, "width");
        clamp(height, kMinHeight, kMaxHeight, "height");
    }

    void ConsoleBase::Resize(unsigned width, unsigned height)
    {
        if (width == m_width && height == m_height)
            return;
        ClampSize(width, height);
        m_width = width;
        m_height = height;

        // One more character than the rows need: a terminator that nothing ever moves.
        const size_t rowSize = width + 1;
        // The extra row is the pending one. At 80 by 25 a row takes 81 characters with its
        // newline, the pending row starts at 81 * 25 = 2025 and the buffer holds 81 * 26 + 1 =
        // 2107.
        m_text.assign(rowSize * (height + 1) + 1, ' ');
        for (unsigned row = 0; row <= height; ++row)
            Row(row)[width] = '\n';
        m_text.back() = '\0';
        m_column = 0;
        m_pendingRow = rowSize * height;
        // A null stands in for the newline at the view's end, so that GetText can hand out the
        // buffer itself. m_viewEnd remembers where, because the newline must be put back before
        // the null goes elsewhere.
        m_viewEnd = m_pendingRow + width;
        m_text[m_viewEnd] = '\0';

        // Typed text survives a resize but is cut to the new width; the extra element holds the
        // terminator.
        m_line.resize(std::max<size_t>(width, kMaxPrompt) + 1, '\0');
        m_lineLength = std::min(m_lineLength, static_cast<int>(width));
        m_line[m_lineLength] = '\0';
    }

    // Cuts before it filters, so five characters of which only the second is a control character
    // end up as three.
    String ConsoleBase::ValidatePrompt(String prompt)
    {
        if (prompt.GetLength() > kMaxPrompt)
        {
            prompt = prompt.Left(kMaxPrompt);
            std::cerr << "Prompt must be <= 4 characters. Truncated to '" << prompt << "'" << std::endl;
        }
        for (int i = 0; i < prompt.GetLength();)
        {
            const char ch = prompt[i];
            if (IsControl(static_cast<unsigned char>(ch)))
            {
                std::cerr << "Illegal control character in prompt removed." << std::endl;
                prompt.Remove(ch);
                i = 0;
            }
            else
            {
                ++i;
            }
        }
        return prompt;
    }

    // Drops whatever was typed so far. The copy fits even before Resize, because m_line is never
    // shorter than kMaxPrompt + 1.
    void ConsoleBase::SetPrompt(String prompt)
    {
        m_prompt = ValidatePrompt(prompt);
        std::memcpy(m_line.data(), m_prompt.GetString(), m_prompt.GetLength());
        m_lineLength = m_prompt.GetLength();
        m_line[m_lineLength] = '\0';
    }

    // The arguments start after the one space that ends the name, and keep further spaces: "  fov
    // 90" gives the name "fov" and the arguments " 90".
    void ConsoleBase::ExecuteLine(String line)
    {
        const char* text = line.GetString();
        const int length = line.GetLength();
        int pos = 0;
        while (pos < length && text[pos] == ' ')
            ++pos;
        if (pos == length)
            return;
        const int start = pos;
        while (pos < length && text[pos] != ' ')
            ++pos;
        const String name = line.Mid(start, pos - start);
        const String args = pos < length ? line.Mid(pos + 1) : String();

        auto var = m_vars.find(name);
        if (var != m_vars.end())
        {
            // Missing or blank arguments ask for the value, so a string of spaces does not reach
            // Set from here.
            if (args.SpanIncluding(" ").GetLength() == args.GetLength())
            {
                PrintLine("'" + name + "' is '" + var->second->Get() + "'");
            }
            else
            {
                const String result = var->second->Set(args);
                if (!result.IsEmpty())
                    PrintLine(result);
            }
            return;
        }
        auto func = m_funcs.find(name);
        if (func != m_funcs.end())
        {
            const String result = func->second->Execute(args);
            if (!result.IsEmpty())
                PrintLine(result);
            return;
        }
        PrintLine("Unknown command '" + name + "'");
    }

    // When a check raises, func has not been stored and still belongs to the caller. Names must be
    // unique across both maps, since ExecuteLine looks among the variables first and would hide a
    // function of the same name.
    void ConsoleBase::AddFunction(String name, IConsoleFunc* func)
    {
        VCHECK(m_vars.find(name) == m_vars.end()) << "Variable " << name << " already registered.";
        auto result = m_funcs.insert(FuncMap::value_type(name, func));
        VCHECK(result.second) << "Function " << name << " already registered.";
        ResetCompletion();
    }

    void ConsoleBase::AddVariable(String name, IConsoleVar* var)
    {
        VCHECK(m_funcs.find(name) == m_funcs.end()) << "Function " << name << " already registered.";
        auto result = m_vars.insert(VarMap::value_type(name, var));
        VCHECK(result.second) << "Variable " << name << " already registered.";
        ResetCompletion();
    }

    // Erasing invalidates a completion iterator that stands on the entry, hence the reset. An
    // unknown name removes nothing.
    void ConsoleBase::RemoveFunction(String name)
    {
        m_funcs.erase(name);
        ResetCompletion();
    }

    void ConsoleBase::RemoveVariable(String name)
    {
        m_vars.erase(name);
        ResetCompletion();
    }

    // Moves the rows up by one, losing the oldest; the pending row becomes row height - 1 and a
    // blank one takes its place. The null at the view's end is a newline during the move, or it
    // would travel with its row and cut later text short. It returns to the same offset, so the
    // view stays put while the text moves under it.
    void ConsoleBase::NewRow()
    {
        const size_t rowSize = m_width + 1;
        m_text[m_viewEnd] = '\n';
        std::memmove(m_text.data(), m_text.data() + rowSize, rowSize * m_height);
        std::memset(m_text.data() + m_pendingRow, ' ', m_width);
        m_text[m_viewEnd] = '\0';
        m_column = 0;
    }

    // A full row is broken only when another character arrives, so a newline after exactly 80
    // characters in 80 columns adds no empty row.
    void ConsoleBase::PutChar(char ch)
    {
        if (m_column == static_cast<int>(m_width))
            NewRow();
        m_text[m_pendingRow + m_column] = ch;
        ++m_column;
    }

    // Text in the pending row is out of GetText's reach until a newline, a wrap or PrintLine
    // finishes the row.
    void ConsoleBase::Print(const char* text)
    {
        if (m_text.empty() || !text)
            return;
        const unsigned char* pos = reinterpret_cast<const unsigned char*>(text);
        for (;;)
        {
            const unsigned char* end = pos;
            while (*end && *end != ' ' && *end != '\n')
                ++end;

            // A word that would cross the row's end starts a fresh row, unless the row is empty
            // anyway; a word longer than a row is then broken at the width.
            const size_t length = end - pos;
            // At width 80 and column 78, a word of five would reach 83 and moves down, while a
            // word of two still fits.
            if (m_column > 0 && length + m_column > m_width)
                NewRow();
            for (; pos != end; ++pos)
            {
                if (!IsControl(*pos))
                    PutChar(static_cast<char>(*pos));
            }
            if (!*pos)
                return;

            for (; *pos && IsSpace(*pos); ++pos)
            {
                // A space that meets a full row is used up as the row break.
                if (*pos == '\n' || m_column == static_cast<int>(m_width))
                    NewRow();
                else
                    PutChar(' ');
            }
        }
    }

    // Null text still finishes the pending row, and text ending in a newline is followed by an
    // empty row.
    void ConsoleBase::PrintLine(const char* text)
    {
        Print(text);
        if (!m_text.empty())
            NewRow();
    }

    // The result points into m_text, so later calls to GetText, Print or Resize can change it.
    // With width 80, y 2 and count 2, the null goes to 3 * 81 - 1 = 242 and the result starts at
    // 81, giving rows 1 and 2. A count of zero or less gives an empty string.
    const char* ConsoleBase::GetText(int y, int count)
    {
        if (m_text.empty())
            return "";
        // Rows outside the scroll-back are never handed out.
        y = std::clamp(y, 0, static_cast<int>(m_height) - 1);
        count = std::min(count, y + 1);
        m_text[m_viewEnd] = '\n';
        m_viewEnd = (y + 1) * (m_width + 1) - 1;
        m_text[m_viewEnd] = '\0';
        if (count <= 0)
            return m_text.data() + m_viewEnd;
        return Row(y + 1 - count);
    }

    // Returning false skips EndCompletion, which keeps a Tab cycle alive: the character message
    // that follows the Tab key is a control character and is turned away here.
    bool ConsoleBase::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_CHAR)
        {
            const unsigned char ch = static_cast<unsigned char>(wParam & 0xFF);
            if (IsControl(ch))
                return false;
            InsertChar(static_cast<char>(ch));
        }
        else if (message == WM_KEYDOWN)
        {
            switch (wParam)
            {
            case VK_BACK:
                if (m_lineLength > m_prompt.GetLength())
                    m_line[--m_lineLength] = '\0';
                break;
            case VK_TAB:
                // Taken on the first Tab only, because CompleteLine overwrites the line and later
                // Tabs must still search for what was typed.
                if (m_completeVar == m_vars.end() && m_completeFunc == m_funcs.end())
                    m_completePrefix = m_line.data() + m_prompt.GetLength();
                CompleteLine();
                return true;
            case VK_RETURN:
                EnterLine();
                break;
            case VK_UP:
                // Index 0 is the newest entry. The clamp stops at the oldest, and with an empty
                // history returns to -1, which RecallHistory ignores.
                ++m_historyIndex;
                if (m_historyIndex >= static_cast<int>(m_history.size()))
                    m_historyIndex = static_cast<int>(m_history.size()) - 1;
                RecallHistory();
                break;
            case VK_DOWN:
                if (m_historyIndex != -1)
                {
                    m_historyIndex = std::max(m_historyIndex - 1, 0);
                    RecallHistory();
                }
                break;
            default:
                return false;
            }
        }
        else
        {
            return false;
        }
        EndCompletion();
        return true;
    }

    // The prompt counts toward the width. A full line still has room for its terminator.
    void ConsoleBase::InsertChar(char ch)
    {
        if (m_lineLength >= static_cast<int>(m_width))
            return;
        m_line[m_lineLength++] = ch;
        m_line[m_lineLength] = '\0';
    }

    // The line is cut back to the prompt only after its copy has gone into the history; otherwise
    // the entry would hold nothing but the prompt.
    void ConsoleBase::EnterLine()
    {
        PrintLine(m_line.data());
        ExecuteLine(m_line.data() + m_prompt.GetLength());
        m_lineLength = m_prompt.GetLength();
        m_history.push_front(m_line);
        if (m_history.size() > kHistorySize)
            m_history.pop_back();
        m_historyIndex = -1;
        m_line[m_lineLength] = '\0';
    }

    void ConsoleBase::RecallHistory()
    {
        if (m_historyIndex == -1)
            return;
        const std::vector<char>& stored = m_history[m_historyIndex];
        // An entry may come from a wider console: 100 characters recalled at 80 columns give the
        // first 80.
        const size_t length = std::min(::strnlen(stored.data(), stored.size()), static_cast<size_t>(m_width));
        std::memcpy(m_line.data(), stored.data(), length);
        m_line[length] = '\0';
        m_lineLength = static_cast<int>(length);
    }

    // Does not wrap round; end() means no match. Only the shorter length is compared, so "cmd" and
    // "cmdlist x" both find cmdlist, and an empty prefix matches every name.
    template <class Map>
    typename Map::iterator ConsoleBase::FindCompletion(Map& map, typename Map::iterator from)
    {
        for (; from != map.end(); ++from)
        {
            const String& name = from->first;
            const int n = std::min(name.GetLength(), m_completePrefix.GetLength());
            if (::strncasecmp(name, m_completePrefix, n) == 0)
                break;
        }
        return from;
    }

    // At most one iterator stands on an entry, the current match. Each call steps past it, through
    // the variables, then the functions, then round again. With only the built-in functions and
    // the prefix "cmd", the first Tab stops at cmdlist; the second steps to varlist, finds no
    // match there or among the variables, and starts over at cmdlist.
    void ConsoleBase::CompleteLine()
    {
        if (m_completeVar == m_vars.end())
        {
            if (m_completeFunc == m_funcs.end() || ++m_completeFunc == m_funcs.end())
                m_completeVar = m_vars.begin();
        }
        else if (++m_completeVar == m_vars.end())
        {
            m_completeFunc = m_funcs.begin();
        }

        if (m_completeVar != m_vars.end())
        {
            m_completeVar = FindCompletion(m_vars, m_completeVar);
            if (m_completeVar == m_vars.end())
            {
                m_completeFunc = FindCompletion(m_funcs, m_funcs.begin());
                if (m_completeFunc == m_funcs.end())
                    m_completeVar = FindCompletion(m_vars, m_vars.begin());
            }
        }
        else
        {
            m_completeFunc = FindCompletion(m_funcs, m_completeFunc);
            if (m_completeFunc == m_funcs.end())
            {
                m_completeVar = FindCompletion(m_vars, m_vars.begin());
                // Searching again from the first function lets a sole match follow itself, and
                // covers an empty variable map, where begin() equals end().
                if (m_completeVar == m_vars.end())
                    m_completeFunc = FindCompletion(m_funcs, m_funcs.begin());
            }
        }

        const String* match = nullptr;
        if (m_completeVar != m_vars.end())
            match = &m_completeVar->first;
        else if (m_completeFunc != m_funcs.end())
            match = &m_completeFunc->first;
        if (!match)
            return;
        const int promptLength = m_prompt.GetLength();
        // Before Resize the width is 0, so the difference can be negative.
        const int room = std::max(static_cast<int>(m_width) - promptLength, 0);
        const int length = std::min(match->GetLength(), room);
        std::memcpy(m_line.data() + promptLength, match->GetString(), length);
        m_lineLength = promptLength + length;
        m_line[m_lineLength] = '\0';
    }

    void ConsoleBase::EndCompletion()
    {
        m_completeVar = m_vars.end();
        m_completeFunc = m_funcs.end();
    }

    void ConsoleBase::ResetCompletion()
    {
        m_completePrefix.Empty();
        EndCompletion();
    }

    // Lists in map order; with just the two built-ins the last row reads "2 functions".
    void ConsoleBase::CmdList()
    {
        String text;
        for (const auto& entry : m_funcs)
            text += entry.first + "\n";
        text.AppendFormat("-----------------\n%d functions", static_cast<int>(m_funcs.size()));
        PrintLine(text);
    }

    void ConsoleBase::VarList()
    {
        String text;
        for (const auto& entry : m_vars)
            text.AppendFormat("%-12s %s\n", entry.first.GetString(), entry.second->Get().GetString());
        text.AppendFormat("-----------------\n%d variables", static_cast<int>(m_vars.size()));
        PrintLine(text);
    }
}
