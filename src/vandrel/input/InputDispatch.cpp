/*
 * Drains two input queues as one stream, taking a single item per pass and routing it before
 * looking at the next.
 */
#include "input/InputDispatch.h"

#include "console/ConsoleBase.h"
#include "input/Input.h"
#include "interface/IGame.h"

namespace Vandrel
{
    void DispatchInOrder(Input& input, ConsoleBase& console, IGame& game)
    {
        for (;;)
        {
            // Asked afresh on each pass, so anything a handler queues meanwhile still takes its
            // place in the order.
            const Input::Next next = input.NextInput();
            if (next == Input::Next::Message)
            {
                InputMessage message;
                input.PollMessage(&message);
                if (!console.HandleMessage(message.message, message.wParam, message.lParam))
                    game.HandleMessage(&message);
            }
            else if (next == Input::Next::Event)
            {
                InputEvent event;
                input.PollEvent(&event);
                game.HandleAction(&event);
            }
            else
                break;
        }
        // With no message left this reports a completed capture.
        InputMessage none;
        // Polled only for that side effect, so the result and the contents of none are ignored.
        input.PollMessage(&none);
    }
}
