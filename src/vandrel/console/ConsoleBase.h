// The console without any drawing: the registries of named items, the command interpreter, the
// line editor with history and name completion, and the word-wrapped scroll-back text.
#pragma once

#include "IConsoleFunc.h"
#include "IConsoleVar.h"
#include "platform/String.h"
#include "platform/win32_types.h"

#include <deque>
#include <map>
#include <vector>

namespace Vandrel
{
    // Names compare without regard to case.
    struct NoCaseLess
    {
        bool operator()(const String& a, const String& b) const;
    };

    class ConsoleBase
    {
    public:
        ConsoleBase();
        ConsoleBase(const ConsoleBase&) = delete;
        ConsoleBase& operator=(const ConsoleBase&) = delete;

        // Line editing; true when the message was used.
        virtual bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
        // Deletes every registered item.
        virtual ~ConsoleBase();

        // Sizes the text (clamped to 80..512 columns and 25..512 rows); the earlier text is lost.
        void Resize(unsigned width, unsigned height);
        // At most 4 characters, no control characters.
        void SetPrompt(String prompt);

        void ExecuteLine(String line);

        // The console owns a registered item; a name already held by either registry raises.
        void AddFunction(String name, IConsoleFunc* func);
        void AddVariable(String name, IConsoleVar* var);
        // Forgets the entry; the item belongs to the caller again.
        void RemoveFunction(String name);
        void RemoveVariable(String name);

        void Print(const char* text);
        void PrintLine(const char* text);

        // The count rows ending with row y (0 is the oldest) as one C string of whole rows.
        const char* GetText(int y, int count);
        const char* GetEditLine() const { return m_line.data(); }
        unsigned GetWidth() const { return m_width; }
        unsigned GetHeight() const { return m_height; }

    private:
        typedef std::map<String, IConsoleVar*, NoCaseLess> VarMap;
        typedef std::map<String, IConsoleFunc*, NoCaseLess> FuncMap;

        void CmdList();
        void VarList();

        static void ClampSize(unsigned& width, unsigned& height);
        static String ValidatePrompt(String prompt);

        char* Row(unsigned row) { return m_text.data() + row * (m_width + 1); }
        void NewRow();
        void PutChar(char ch);

        void InsertChar(char ch);
        void EnterLine();
        void RecallHistory();
        void CompleteLine();
        template <class Map>
        typename Map::iterator FindCompletion(Map& map, typename Map::iterator from);
        void EndCompletion();
        void ResetCompletion();

        VarMap m_vars;
        FuncMap m_funcs;
        std::vector<char> m_text;
        std::vector<char> m_line;
        std::deque<std::vector<char>> m_history;
        int m_historyIndex;
        unsigned m_width;
        unsigned m_height;
        String m_prompt;
        int m_column;
        int m_lineLength;
        size_t m_viewEnd;
        size_t m_pendingRow;
        VarMap::iterator m_completeVar;
        FuncMap::iterator m_completeFunc;
        String m_completePrefix;
    };
}
