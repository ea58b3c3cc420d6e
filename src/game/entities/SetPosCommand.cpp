/*
 * Moves the player to typed coordinates or, given no arguments, reports where she is. Execute
 * splits and checks all words before it touches the player, so a rejected command changes nothing.
 * An empty result means success; any other is the message for the console.
 */
#include "entities/SetPosCommand.h"

#include "core/GameGlobals.h"
#include "entities/Entity.h"
#include "entities/EntityHandler.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

String SetPosCommand::Report()
{
    Entity* player = g_EntityHandler ? g_EntityHandler->GetPlayerEntity() : nullptr;
    if (!player || !player->GetModel())
        return "setpos: no player";
    const D3DXVECTOR3* facing = player->GetModel()->GetForward();
    float yaw = D3DXToDegree(std::atan2(facing->y, facing->x));
    // Facing -x reads 180, not a hair above -180.
    if (yaw < -179.999f)
        yaw += 360.0f;
    const D3DXVECTOR3& at = player->m_position;
    std::cout << "player at " << at.x << ' ' << at.y << ' ' << at.z << " yaw " << yaw << std::endl;
    return String();
}

String SetPosCommand::Execute(String args)
{
    std::vector<std::string> words;
    std::istringstream line(args.ToStd());
    for (std::string word; line >> word;)
        words.push_back(word);
    if (words.empty())
        return Report();
    // This also keeps the loop below within the four values.
    if (words.size() != 3 && words.size() != 4)
        return kUsage;

    float values[4] = {};
    for (size_t i = 0; i < words.size(); ++i)
    {
        const std::string& word = words[i];
        const std::from_chars_result read = std::from_chars(word.data(), word.data() + word.size(), values[i]);
        // Each test catches a different case: a word that doesn't start as a number or is out of
        // range, one with a tail such as "12abc", and "inf" or "nan", which from_chars accepts.
        if (read.ec != std::errc() || read.ptr != word.data() + word.size() || !std::isfinite(values[i]))
            return String("setpos: \"" + word + "\" is not a number; " + kUsage);
    }

    Entity* player = g_EntityHandler ? g_EntityHandler->GetPlayerEntity() : nullptr;
    if (!player || !player->GetModel())
        return "setpos: no player";

    player->SetPosition(D3DXVECTOR3(values[0], values[1], values[2]));
    if (words.size() == 4)
    {
        const float yaw = D3DXToRadian(values[3]);
        // A yaw of 90 gives about (0, 1, 0); z stays 0, so she faces level.
        const D3DXVECTOR3 facing(std::cos(yaw), std::sin(yaw), 0.0f);
        player->SetForward(&facing);
    }
    // Motion left from before the jump would otherwise carry on at the new place.
    player->m_fallSpeed = 0.0f;
    player->m_impulseSpeed = 0.0f;
    player->m_impulseDir = D3DXVECTOR3(0, 0, 0);
    if (MoveState* state = player->GetMoveState())
        *state = MS_Falling;
    // Comes last, so the model takes over the finished position and facing.
    player->SyncToModel();

    // To the log as well as the console, for whoever waits on it.
    std::cout << "player at " << values[0] << ' ' << values[1] << ' ' << values[2];
    if (words.size() == 4)
        std::cout << " yaw " << values[3];
    std::cout << std::endl;
    return String();
}
