// A frame that holds several inputs, pushed as SDL events through the window's message pump, the
// devices and the message hook, handed out to the real console and a stand-in game.
#include "InputTestSupport.h"

#include "console/Console.h"
#include "input/Input.h"
#include "input/InputDispatch.h"
#include "interface/IGame.h"

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace dispatchtest
{
    using Vandrel::Input;

    enum Action : unsigned
    {
        FORWARD = 0,
        BACK = 1,
        PUNCH = 7,
        PURCHASE = 9,
        LETTER_E = 20,
        LETTER_T = 21,
        LETTER_O = 22,
    };

    // Acts on a press only while the console is closed and it holds the input, as the game does;
    // without the input (a menu has it) the release of a click gives it the input, as a menu
    // button that starts a level does. Releases always pass.
    class StandInGame : public Vandrel::IGame
    {
    public:
        StandInGame(const Vandrel::Console& console, bool focused) : m_console(console), focused(focused) {}

        void HandleMessage(const InputMessage* message) override
        {
            if (message->message == WM_LBUTTONUP && !focused)
                focused = true;
        }

        void HandleAction(const InputEvent* event) override
        {
            if (event->value != 0 && focused && m_console.IsClosed())
                taken.push_back(event->action);
        }

        void OnLevelLoaded(const char*) override {}
        void Update(float) override {}
        void Render() override {}
        void Init(int, wchar_t**) override {}
        void Shutdown() override {}
        void GetListener(D3DXVECTOR3*, D3DXVECTOR3*, D3DXVECTOR3*, D3DXVECTOR3*) override {}
        void SetLevelName(String) override {}

    private:
        const Vandrel::Console& m_console;

    public:
        bool focused;
        std::vector<unsigned> taken;   // the presses acted on
    };

    class InputDispatch : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE(sdl.ok) << SDL_GetError();
            window = inputtest::OpenTestWindow("InputDispatch");
            ASSERT_NE(window, nullptr);
            input = std::make_unique<Input>(nullptr, window);
            const std::pair<unsigned, DWORD> keys[] = {{FORWARD, DIK_W}, {BACK, DIK_S},     {PURCHASE, DIK_P},
                                                       {LETTER_E, DIK_E}, {LETTER_T, DIK_T}, {LETTER_O, DIK_O}};
            for (const auto& [action, dik] : keys)
            {
                input->RegisterAction(action, INPUT_PUSH_BUTTON);
                input->BindAction(action, 0, &GUID_SysKeyboard, dik);
            }
            input->RegisterAction(PUNCH, INPUT_PUSH_BUTTON);
            input->BindAction(PUNCH, 0, &GUID_SysMouse, 12);
            input->Update();   // the first frame acquires the devices
        }

        void TearDown() override
        {
            input.reset();
            inputtest::CloseTestWindow(window, "InputDispatch");
        }

        static void Pump() { inputtest::PumpMessages(); }

        Uint32 WindowId() const { return SDL_GetWindowID(reinterpret_cast<SDL_Window*>(window)); }

        void PushKey(SDL_Scancode scancode, bool down)
        {
            SDL_Event event{};
            event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            event.key.windowID = WindowId();
            event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            event.key.keysym.scancode = scancode;
            event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
            SDL_PushEvent(&event);
        }

        void PushText(char ch)
        {
            SDL_Event event{};
            event.type = SDL_TEXTINPUT;
            event.text.windowID = WindowId();
            std::snprintf(event.text.text, sizeof(event.text.text), "%c", ch);
            SDL_PushEvent(&event);
        }

        void PushButton(bool down)
        {
            SDL_Event event{};
            event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            event.button.windowID = WindowId();
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
            event.button.clicks = 1;
            event.button.x = 40;
            event.button.y = 30;
            SDL_PushEvent(&event);
        }

        // Words as a person types them: "grave", "Return", a letter (pressed and released),
        // "+w" and "-w" (a letter pressed, released), "click" (the left button).
        void Push(const std::string& keys)
        {
            std::istringstream words(keys);
            std::string word;
            while (words >> word)
            {
                if (word == "click")
                {
                    PushButton(true);
                    PushButton(false);
                    continue;
                }
                if (word == "Return")
                {
                    PushKey(SDL_SCANCODE_RETURN, true);
                    PushKey(SDL_SCANCODE_RETURN, false);
                    continue;
                }
                const bool grave = word == "grave";
                const char ch = grave ? '`' : word.back();
                const SDL_Scancode scancode =
                    grave ? SDL_SCANCODE_GRAVE : static_cast<SDL_Scancode>(SDL_SCANCODE_A + (ch - 'a'));
                if (word[0] != '-')
                {
                    PushKey(scancode, true);
                    PushText(ch);
                }
                if (word[0] != '+')
                    PushKey(scancode, false);
            }
        }

        // One frame of the engine: the run loop's messages, the device reads, the dispatch.
        void Frame(StandInGame& game)
        {
            Pump();
            input->Update();
            Vandrel::DispatchInOrder(*input, console, game);
        }

        std::string ConsoleText()
        {
            const int rows = static_cast<int>(console.GetHeight());
            return console.GetText(rows - 1, rows);
        }

        inputtest::SdlVideo sdl;
        HWND window = nullptr;
        std::unique_ptr<Input> input;
        Vandrel::ConsoleSettings settings{0.5f, 100, ">", "", "", 0xFFFFFFFF};
        Vandrel::Console console{&settings};
    };

    // Each frame's inputs come in one batch, between two frames; each is judged by the state the
    // ones before it left. Run at a low sequence and across the counter's wrap.
    TEST_F(InputDispatch, AFramesMessagesAndActionsAreJudgedInTheOrderTheyCame)
    {
        struct Case
        {
            const char* name;
            bool focused;                 // the game holds the input at the start
            const char* keys;
            std::vector<unsigned> taken;  // the presses the game acted on
            bool focusedAfter;
            bool consoleClosedAfter;
            const char* consoleLine;      // a line the console wrote, or null
        };
        const Case cases[] = {
            {"a command typed into the console and the console closed", true, "grave s e t p o s Return grave", {},
             true, true, "Unknown command 'setpos'"},
            {"a key pressed just before the console opens", true, "+w grave s -w", {FORWARD}, true, false, nullptr},
            {"a menu button tapped", false, "click", {}, true, true, nullptr},
            {"a menu button tapped, then a punch", false, "click click", {PUNCH}, true, true, nullptr},
            {"the purchase key typed into the console", true, "grave p grave", {}, true, true, nullptr},
            {"the purchase key after the console closed", true, "grave p grave p", {PURCHASE}, true, true, nullptr},
        };
        for (const DWORD start : {DWORD(1), DWORD(0xFFFFFFF8u)})
            for (const Case& c : cases)
            {
                SCOPED_TRACE(std::string(c.name) + (start == 1 ? "" : ", across the wrap"));
                if (!console.IsClosed())
                    console.Show(false);
                console.Resize(80, 100);   // no text of the case before
                StandInGame game(console, c.focused);
                DirectInputSetNextSequence(start);
                Push(c.keys);
                Frame(game);
                EXPECT_EQ(game.taken, c.taken);
                EXPECT_EQ(game.focused, c.focusedAfter);
                EXPECT_EQ(console.IsClosed(), c.consoleClosedAfter);
                if (c.consoleLine)
                {
                    EXPECT_NE(ConsoleText().find(c.consoleLine), std::string::npos) << ConsoleText();
                }
                // The frame left nothing for the next.
                Frame(game);
                EXPECT_EQ(game.taken, c.taken);
            }
    }

    // A capture completed by a frame's press is reported by that frame's dispatch.
    struct Captured
    {
        int calls = 0;
        DWORD object = 0;
    };

    void OnCaptured(const InputDeviceInfo*, const InputObjectInfo* object, void* user)
    {
        auto* captured = static_cast<Captured*>(user);
        ++captured->calls;
        captured->object = object->object;
    }

    TEST_F(InputDispatch, ACaptureCompletedInAFrameIsReportedByItsDispatch)
    {
        StandInGame game(console, true);
        Captured captured;
        input->CaptureInput(INPUT_PUSH_BUTTON, OnCaptured, &captured);
        Push("+w");
        Frame(game);
        EXPECT_EQ(captured.calls, 1);
        EXPECT_EQ(captured.object, DWORD(DIK_W));
        EXPECT_TRUE(game.taken.empty());   // the capture took the press
        Push("-w s");
        Frame(game);
        EXPECT_EQ(game.taken, std::vector<unsigned>{BACK});
        EXPECT_EQ(captured.calls, 1);
    }
}
