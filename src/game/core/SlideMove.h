// Moving a box through the level by one step's displacement: sliding along what it hits (at most
// four bumps against at most five planes) and stepping up ledges of up to 18 units.
#pragma once

#include "platform/d3dx9math.h"

namespace Vandrel
{
    struct IModel;
}

struct BoxMove
{
    D3DXVECTOR3 extents;    // half sizes of the box
    D3DXVECTOR3 position;   // updated in place
    D3DXVECTOR3 velocity;   // this step's displacement, updated in place
    unsigned ignoreFirst;   // models with ids in this range are not hit
    unsigned ignoreLast;
    // Called with every model a slide trace reports, when set.
    void (*onTouch)(void* user, Vandrel::IModel* model) = nullptr;
    void* touchUser = nullptr;
};

// The move with its component into the plane removed (overbounce scales the removed part); a
// component strictly between -0.1 and 0.1 becomes 0.
D3DXVECTOR3 ClipVelocity(const D3DXVECTOR3& velocity, const D3DXVECTOR3& normal, float overbounce);

void SlideMove(BoxMove& move);
// The slide, then the same slide from 18 units up followed by a step down; the stepped result is
// kept when it went at least as far horizontally and landed on a surface with normal z of 0.7 or
// more.
void StepSlideMove(BoxMove& move);

constexpr float kStepHeight = 18.0f;
