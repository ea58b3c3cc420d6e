/*
 * Moves a box by tracing its displacement and bending what is left along the surfaces it meets.
 * SlideMove repeats trace, advance, touch report and clip; StepSlideMove runs it from the start
 * and again from the raised position, then keeps one result. Both change the BoxMove in place.
 * onTouch is called during both passes, so one step can report a model twice, or report one met
 * only on the discarded path.
 */
#include "core/SlideMove.h"

#include "core/GameGlobals.h"

#include "interface/TraceResult.h"

namespace
{
    constexpr int kMaxBumps = 4;
    constexpr int kMaxPlanes = 5;
    constexpr float kOverbounce = 1.01f;
    constexpr float kMinStepNormal = 0.7f;

    // A cleared record: a trace that hits nothing leaves a zero normal behind.
    Vandrel::TraceResult TraceBox(const BoxMove& move, const D3DXVECTOR3& start, const D3DXVECTOR3& displacement)
    {
        Vandrel::TraceResult result{};
        g_Engine->Trace(&result, &start, &move.extents, &displacement, move.ignoreFirst, move.ignoreLast);
        return result;
    }

    float HorizontalDistanceSq(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
    {
        const float dx = a.x - b.x, dy = a.y - b.y;
        return dx * dx + dy * dy;
    }
}

D3DXVECTOR3 ClipVelocity(const D3DXVECTOR3& velocity, const D3DXVECTOR3& normal, float overbounce)
{
    // The normal must have unit length. With overbounce 1.01, a move of (0, 5, -20) onto a floor
    // of normal (0, 0, 1) becomes (0, 5, 0.2), pointing slightly off the surface.
    const float backoff = D3DXVec3Dot(&normal, &velocity) * overbounce;
    D3DXVECTOR3 clipped = velocity - normal * backoff;
    for (int i = 0; i < 3; ++i)
        if (clipped[i] > -0.1f && clipped[i] < 0.1f)
            clipped[i] = 0.0f;
    return clipped;
}

void SlideMove(BoxMove& move)
{
    const D3DXVECTOR3 primal = move.velocity;
    D3DXVECTOR3 planes[kMaxPlanes];
    int planeCount = 0;
    float timeLeft = 1.0f;
    for (int bump = 0; bump < kMaxBumps; ++bump)
    {
        const D3DXVECTOR3 end = move.position + move.velocity * timeLeft;
        const Vandrel::TraceResult trace = TraceBox(move, move.position, end - move.position);
        if (trace.kind == Vandrel::TRACE_ALLSOLID)
        {
            move.velocity.z = 0.0f;
            return;
        }
        if (trace.fraction > 0.0f)
        {
            move.position = move.position * (1.0f - trace.fraction) + end * trace.fraction;
            // Planes count together only while the box is stuck at one spot; any progress starts a
            // new set.
            planeCount = 0;
        }
        if (move.onTouch)
            for (Vandrel::IModel* model : trace.hits)
                if (model)
                    move.onTouch(move.touchUser, model);
        if (trace.fraction == 1.0f)
            return;
        // Fractions apply to what is left: 0.25 and then 0.5 leave 0.75 and then 0.375 of the
        // move.
        timeLeft -= timeLeft * trace.fraction;
        if (planeCount == kMaxPlanes)
        {
            move.velocity = D3DXVECTOR3(0, 0, 0);
            return;
        }
        planes[planeCount++] = D3DXVECTOR3(trace.normal);

        bool found = false;
        for (int i = 0; i < planeCount && !found; ++i)
        {
            move.velocity = ClipVelocity(move.velocity, planes[i], kOverbounce);
            found = true;
            // A clipped move is accepted only if it does not lead into another gathered plane.
            for (int j = 0; j < planeCount; ++j)
                if (j != i && D3DXVec3Dot(&move.velocity, &planes[j]) < 0.0f)
                    found = false;
        }
        if (!found)
        {
            // A single plane is always accepted above, so any count but 2 means three or more
            // planes, and the box stops. Two planes leave the line where they meet as the way out.
            if (planeCount != 2)
            {
                move.velocity = D3DXVECTOR3(0, 0, 0);
                return;
            }
            D3DXVECTOR3 crease;
            D3DXVec3Cross(&crease, &planes[0], &planes[1]);
            move.velocity = crease * D3DXVec3Dot(&crease, &move.velocity);
        }
        // A move turned square to or against the original one ends here, which keeps the box from
        // jittering in corners.
        if (D3DXVec3Dot(&move.velocity, &primal) <= 0.0f)
        {
            move.velocity = D3DXVECTOR3(0, 0, 0);
            return;
        }
    }
}

void StepSlideMove(BoxMove& move)
{
    const D3DXVECTOR3 startPosition = move.position;
    const D3DXVECTOR3 startVelocity = move.velocity;
    SlideMove(move);
    const D3DXVECTOR3 downPosition = move.position;
    const D3DXVECTOR3 downVelocity = move.velocity;

    const D3DXVECTOR3 up = startPosition + D3DXVECTOR3(0, 0, kStepHeight);
    // A trace of no length tests whether the box fits at the raised height.
    if (TraceBox(move, up, D3DXVECTOR3(0, 0, 0)).kind == Vandrel::TRACE_ALLSOLID)
    {
        move.position = downPosition;
        move.velocity = downVelocity;
        return;
    }
    move.position = up;
    move.velocity = startVelocity;
    SlideMove(move);

    const D3DXVECTOR3 down(0, 0, -kStepHeight);
    const Vandrel::TraceResult trace = TraceBox(move, move.position, down);
    if (trace.kind != Vandrel::TRACE_ALLSOLID)
        move.position += down * trace.fraction;

    // A step down that hits nothing has a normal z of 0, so in mid-air the plain slide is kept. On
    // equal distances the stepped result wins.
    if (HorizontalDistanceSq(downPosition, startPosition) > HorizontalDistanceSq(move.position, startPosition) ||
        trace.normal[2] < kMinStepNormal)
    {
        move.position = downPosition;
        move.velocity = downVelocity;
        return;
    }
    // The vertical part comes from the plain slide, so climbing a ledge does not alter it.
    move.velocity.z = downVelocity.z;
}
