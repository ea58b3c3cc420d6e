// A frame's queued window messages and actions handed out in the order they came, so each is judged
// by the state the ones before it left (the console open or closed, the menus or the game holding
// the input).
#pragma once

namespace Vandrel
{
    class ConsoleBase;
    class Input;
    struct IGame;

    // A message goes to the console and, when the console does not take it, to the game; an action
    // goes to the game. The capture callback, if one completed, is called at the end.
    void DispatchInOrder(Input& input, ConsoleBase& console, IGame& game);
}
