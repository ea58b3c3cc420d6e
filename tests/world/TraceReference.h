// The box trace as first written (a plain recursive walk that takes full dot products at every
// node and clips a brush in every leaf that lists it), kept to check the level's faster walk
// against. It reads the level through its public records; the one difference from the first
// version is the stuck-box verdict: once a brush holds the box for the whole move, no later
// brush weakens the kind.
#pragma once

#include "Levels.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace WorldTest
{
    // Answers a trace by a plain walk of the level's node tree, then of each model in the list.
    // The working state lives in members that every step shares: m_result names the result now
    // being filled, and m_start, m_end and m_extents describe the box being swept. One object can
    // therefore run only one trace at a time.
    class TraceReference
    {
    public:
        explicit TraceReference(Vandrel::BspLevel& level) : m_level(level) {}

        // The world is walked first, from node 0, and Models then starts from the fraction it
        // left. Models reads m_start and m_end as its own input, so nothing in the world walk may
        // change them.
        template <typename ModelIt>
        void Trace(Vandrel::TraceResult* out, const D3DXVECTOR3& start, const D3DXVECTOR3& extents, const D3DXVECTOR3& move,
                   unsigned ignoreFirst, unsigned ignoreLast, ModelIt firstModel, ModelIt lastModel)
        {
            *out = Vandrel::TraceResult{};
            out->fraction = 1.0f;
            m_result = out;
            m_start = start;
            m_end = start + move;
            // For the world walk alone the box grows by 8 units on each side in x and y, so {16,
            // 16, 32} is swept as {24, 24, 32} and a point as {8, 8, 0}. The models are tested
            // with the caller's own extents, which is why these are put back before Models runs.
            m_extents = extents + D3DXVECTOR3(8.0f, 8.0f, 0.0f);
            if (m_level.IsLoaded())
                Node(0, 0.0f, 1.0f, m_start, m_end);
            m_extents = extents;
            Models(firstModel, lastModel, ignoreFirst, ignoreLast);
            // Brush records a box stuck for the whole move only in the kind and leaves the
            // fraction alone, so the fraction is brought to 0 here.
            if (out->kind == Vandrel::TRACE_ALLSOLID)
                out->fraction = 0.0f;
        }

    private:
        static float Dot(const float* n, const D3DXVECTOR3& p) { return n[0] * p.x + n[1] * p.y + n[2] * p.z; }

        // p1 and p2 bound the piece of the move inside this node, and p1f and p2f are their
        // fractions of the whole move. The pieces only decide which leaves are visited: Brush
        // clips the full move from m_start to m_end, so rounding in the split points never reaches
        // a hit's fraction.
        void Node(int node, float p1f, float p2f, D3DXVECTOR3 p1, D3DXVECTOR3 p2)
        {
            // A hit at or before the start of this piece can't be bettered in it. The nearer child
            // is walked first to make this cut work often.
            if (m_result->fraction <= p1f)
                return;
            // Negative child numbers are leaves: -1 is leaf 0 and -3 is leaf 2.
            if (node < 0)
            {
                Leaf(-1 - node);
                return;
            }
            const Vandrel::BspNode& n = *m_level.GetNode(node);
            const Vandrel::BspPlane& plane = *m_level.GetPlane(n.plane);
            const D3DXVECTOR3& e = m_extents;
            const float t1 = Dot(plane.normal, p1) - plane.dist;
            const float t2 = Dot(plane.normal, p2) - plane.dist;
            // Half the box's size as measured along the normal. With extents {24, 24, 32}, the
            // normal (1, 0, 0) gives 24 and (0.6, 0, 0.8) gives 14.4 + 25.6 = 40.
            const float offset = std::fabs(plane.normal[0] * e.x) + std::fabs(plane.normal[1] * e.y) + std::fabs(plane.normal[2] * e.z);
            if (t1 >= offset && t2 >= offset)
            {
                Node(n.children[0], p1f, p2f, p1, p2);
                return;
            }
            if (t1 < -offset && t2 < -offset)
            {
                Node(n.children[1], p1f, p2f, p1, p2);
                return;
            }
            const float eps = Vandrel::BspLevel::TRACE_EPSILON;
            // The two pieces overlap, because the box straddles the plane for part of the move.
            // With t1 = 40, t2 = -60 and offset 24, the near child gets the piece from 0 to about
            // 0.64 and the far child from about 0.16 to 1. When t1 equals t2 there is nothing to
            // divide by, and the starting values send the whole piece down both sides.
            int side = 0;
            float frac = 1.0f, frac2 = 0.0f;
            if (t1 < t2)
            {
                side = 1;
                frac = (t1 - offset + eps) / (t1 - t2);
                frac2 = (t1 + offset + eps) / (t1 - t2);
            }
            else if (t1 > t2)
            {
                frac = (t1 + offset + eps) / (t1 - t2);
                frac2 = (t1 - offset - eps) / (t1 - t2);
            }
            frac = std::clamp(frac, 0.0f, 1.0f);
            float midf = p1f + (p2f - p1f) * frac;
            D3DXVECTOR3 mid = p1 + frac * (p2 - p1);
            Node(n.children[side], p1f, midf, p1, mid);
            frac2 = std::clamp(frac2, 0.0f, 1.0f);
            midf = p1f + (p2f - p1f) * frac2;
            mid = p1 + frac2 * (p2 - p1);
            Node(n.children[side ^ 1], midf, p2f, mid, p2);
        }

        void Leaf(int leaf)
        {
            const Vandrel::BspLeaf& l = *m_level.GetLeaf(leaf);
            if (!(l.contents & Vandrel::CONTENTS_SOLID))
                return;
            // A brush may be listed in several leaves and is then clipped again. That changes
            // nothing, since a hit must be strictly nearer to replace the last one.
            for (int i = 0; i < l.numLeafBrushes; ++i)
            {
                Brush(m_level.GetLeafBrushes()[l.firstLeafBrush + i]);
                if (m_result->fraction == 0.0f)
                    return;
            }
        }

        // Clips the whole move against the brush's sides: the latest entry through any side is
        // where the box goes in, the earliest exit where it comes out, and it is a hit only if the
        // entry comes first.
        void Brush(int brush)
        {
            const Vandrel::BspBrush& b = *m_level.GetBrush(brush);
            if (!(b.contents & Vandrel::CONTENTS_SOLID))
                return;
            const D3DXVECTOR3& e = m_extents;
            float enter = -INFINITY, leave = 1.0f;
            bool startOut = false, getOut = false;
            const Vandrel::BspPlane* clip = nullptr;
            for (int i = 0; i < b.numSides; ++i)
            {
                const Vandrel::BspPlane& plane = *m_level.GetPlane(m_level.GetBrushSides()[b.firstSide + i].plane);
                // The corner of the box that reaches the plane first. Moving the plane out by it
                // lets the box be traced as a point: a face at x = 100 with e.x = 24 acts as one
                // at 124, so a start at x = 150 has d1 = 26.
                const D3DXVECTOR3 ofs(plane.normal[0] < 0 ? e.x : -e.x, plane.normal[1] < 0 ? e.y : -e.y, plane.normal[2] < 0 ? e.z : -e.z);
                const float dist = plane.dist - Dot(plane.normal, ofs);
                const float d1 = Dot(plane.normal, m_start) - dist;
                const float d2 = Dot(plane.normal, m_end) - dist;
                if (d2 > 0)
                    getOut = true;
                if (d1 > 0)
                    startOut = true;
                // In front of one side and getting no nearer means the box can't touch the brush,
                // whatever the other sides say.
                if (d1 > 0 && d2 >= d1)
                    return;
                // Behind this side for the whole move, so it limits neither entry nor exit. Past
                // this test d1 and d2 always differ, which keeps the divisions below from dividing
                // by zero.
                if (d1 <= 0 && d2 <= 0)
                    continue;
                if (d1 > d2)
                {
                    const float f = (d1 - Vandrel::BspLevel::TRACE_EPSILON) / (d1 - d2);
                    if (!clip || f > enter)
                    {
                        enter = f;
                        clip = &plane;
                    }
                }
                else
                {
                    const float f = (d1 + Vandrel::BspLevel::TRACE_EPSILON) / (d1 - d2);
                    if (f < leave)
                        leave = f;
                }
            }
            Vandrel::TraceResult& result = *m_result;
            // The box starts behind every side. No plane was crossed on the way in, so only the
            // kind is set, and normal and fraction stay as they were.
            if (!startOut)
            {
                if (result.kind != Vandrel::TRACE_ALLSOLID)
                    result.kind = getOut ? Vandrel::TRACE_STARTSOLID : Vandrel::TRACE_ALLSOLID;
                return;
            }
            if (clip && enter < leave && enter < result.fraction)
            {
                // A start nearer to the plane than TRACE_EPSILON makes the entry negative, hence
                // the floor at 0. The distance stored is that of the brush's own plane, not the
                // one moved out, and with its sign turned: n·p + d = 0 on the face.
                result.fraction = std::max(enter, 0.0f);
                std::copy(clip->normal, clip->normal + 3, result.normal);
                result.d = -clip->dist;
                result.contents = b.contents;
            }
        }

        // Sweeps the box against one model by moving the trace into the model's space. This
        // overwrites m_start and m_end, so callers must keep their own copies.
        void Model(const D3DXVECTOR3& position, const D3DXVECTOR3& extents, int brushModel, const D3DXVECTOR3& centreOffset,
                   const D3DXVECTOR3& start, const D3DXVECTOR3& end)
        {
            if (!m_level.IsLoaded())
                return;
            int head;
            D3DXVECTOR3 offset;
            if (brushModel == -1)
            {
                // A model without a brush model is a box, walked through six nodes at the end of
                // the level's node list. They are shared by all such models, so the size has to be
                // set before each sweep.
                m_level.SetBoxHullExtents(extents);
                head = m_level.GetNodeCount() - 6;
                offset = position;
            }
            else if (brushModel >= 0 && brushModel < m_level.GetModelCount())
            {
                head = m_level.GetModel(brushModel)->headNode;
                offset = position - centreOffset;
            }
            else
                return;
            const float before = m_result->fraction;
            m_start = start - offset;
            m_end = end - offset;
            Node(head, 0.0f, 1.0f, m_start, m_end);
            // Takes the plane back to world space: a local face at x = 16 has d = -16, and an
            // offset of 200 makes it -216. Without a nearer hit, d belongs to an earlier one and
            // must not be shifted again.
            if (m_result->fraction < before)
                m_result->d -= Dot(m_result->normal, offset);
        }

        template <typename ModelIt>
        void Models(ModelIt firstModel, ModelIt lastModel, unsigned ignoreFirst, unsigned ignoreLast)
        {
            Vandrel::TraceResult& result = *m_result;
            const D3DXVECTOR3 start = m_start, end = m_end, e = m_extents;
            const D3DXVECTOR3 lo(std::min(start.x, end.x) - e.x, std::min(start.y, end.y) - e.y, std::min(start.z, end.z) - e.z);
            const D3DXVECTOR3 hi(std::max(start.x, end.x) + e.x, std::max(start.y, end.y) + e.y, std::max(start.z, end.z) + e.z);
            float best = result.fraction;
            Vandrel::IModel* blocker = nullptr;
            Vandrel::TraceResult block{};
            Vandrel::IModel* triggers[Vandrel::BspLevel::MAX_TRACE_HITS] = {};
            int triggerCount = 0;
            // The sweeps write to a result of their own, so the world's answer survives until a
            // blocker is known.
            Vandrel::TraceResult scratch{};
            scratch.fraction = 1.0f;
            m_result = &scratch;
            // The ignored ids form an inclusive range: 100 to 102 skips three ids, while 1 to 0 is
            // empty and skips none.
            const auto tested = [&](auto* model, int type) {
                const unsigned id = static_cast<unsigned>(model->GetId());
                return model->GetCollisionType() == type && !(id >= ignoreFirst && id <= ignoreLast) &&
                       Vandrel::BoxesOverlap(model->GetBoxMin(), model->GetBoxMax(), lo, hi);
            };
            const auto sweep = [&](auto* model) {
                Model(*model->GetPosition(), *model->GetExtents(), model->GetBrushModel(), model->GetCentreOffset(), start, end);
            };
            for (ModelIt it = firstModel; it != lastModel; ++it)
            {
                if (!tested(*it, 0))
                    continue;
                sweep(*it);
                if (scratch.kind == Vandrel::TRACE_ALLSOLID || scratch.fraction < best)
                {
                    best = scratch.fraction;
                    block = scratch;
                    blocker = TraceHit(*it);
                }
            }
            // Triggers wait until the blockers have settled the best fraction, so one that lies
            // beyond the blocker is not reported. The scratch result is reset for each, which lets
            // several be reported, in list order and not by distance.
            for (ModelIt it = firstModel; it != lastModel; ++it)
            {
                if (!tested(*it, 1))
                    continue;
                scratch.fraction = best;
                scratch.kind = Vandrel::TRACE_FREE;
                sweep(*it);
                if ((scratch.kind == Vandrel::TRACE_ALLSOLID || scratch.fraction < best) && triggerCount < Vandrel::BspLevel::MAX_TRACE_HITS)
                    triggers[triggerCount++] = TraceHit(*it);
            }
            m_result = &result;
            if (!blocker)
            {
                std::copy(triggers, triggers + Vandrel::BspLevel::MAX_TRACE_HITS, result.hits);
                return;
            }
            std::copy(block.normal, block.normal + 3, result.normal);
            result.d = block.d;
            result.kind = block.kind;
            result.fraction = best;
            result.hits[0] = blocker;
            // The blocker takes the first place and moves the triggers up by one, so the last of a
            // full list is dropped.
            std::copy(triggers, triggers + Vandrel::BspLevel::MAX_TRACE_HITS - 1, result.hits + 1);
        }

        Vandrel::BspLevel& m_level;
        Vandrel::TraceResult* m_result = nullptr;
        D3DXVECTOR3 m_start{0, 0, 0}, m_end{0, 0, 0}, m_extents{0, 0, 0};
    };
}
