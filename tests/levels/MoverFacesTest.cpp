// Every door, platform and piston of the demo levels, shut at home and at the far end the game runs
// it to: no face of it lies in the plane of a world face it overlaps, facing the same way. Two such
// faces are drawn at one depth and show through each other in stripes as the view moves (a door
// slid into a wall as thick as itself, a platform whose top stops in a ledge's top). Faces in one
// plane facing each other are the two solids touching (a door on its floor, in its jambs): only
// one of them ever faces the eye, so they are left alone.
#include "DemoLevel.h"
#include "FakeModel.h"
#include "ScratchWorkingDir.h"
#include "StreamCapture.h"

#include "entities/Door.h"
#include "entities/Elevator.h"
#include "entities/Piston.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace MoverFaces
{
    using namespace LevelPhysics;

    // How far apart two planes may lie and still be one, and the least area of an overlap.
    constexpr float kPlaneEpsilon = 0.05f;
    constexpr float kNormalEpsilon = 1e-4f;
    constexpr float kLeastArea = 0.01f;

    // A face of the level as it is drawn: its outward plane, its corners and its texture.
    struct Face
    {
        D3DXVECTOR3 normal;
        float dist;
        std::vector<D3DXVECTOR3> corners;
        std::string texture;
    };

    std::vector<Face> ModelFaces(const Vandrel::BspLevel& level, int model, const D3DXVECTOR3& offset)
    {
        std::vector<Face> faces;
        const Vandrel::BspModel& m = *level.GetModel(model);
        for (int f = m.firstFace; f < m.firstFace + m.numFaces; ++f)
        {
            const Vandrel::BspFace& face = *level.GetFace(f);
            const Vandrel::BspPlane& plane = *level.GetPlane(face.plane);
            const float sign = face.side ? -1.0f : 1.0f;
            Face out;
            out.normal = D3DXVECTOR3(plane.normal[0], plane.normal[1], plane.normal[2]) * sign;
            out.dist = plane.dist * sign + D3DXVec3Dot(&out.normal, &offset);
            for (int i = face.firstEdge; i < face.firstEdge + face.numEdges; ++i)
            {
                const int32_t e = level.GetSurfEdges()[i];
                const Vandrel::BspEdge& edge = level.GetEdges()[std::abs(e)];
                const Vandrel::BspVertex& p = level.GetVertices()[e >= 0 ? edge.v[0] : edge.v[1]];
                out.corners.push_back(D3DXVECTOR3(p.x, p.y, p.z) + offset);
            }
            out.texture = level.GetTexInfo(face.texInfo)->texture;
            faces.push_back(out);
        }
        return faces;
    }

    using Point = std::pair<double, double>;

    // The corners in the plane's own two axes (the normal's largest axis dropped), turning counter-clockwise.
    std::vector<Point> Flattened(const Face& face)
    {
        int drop = 0;
        for (int a = 1; a < 3; ++a)
            if (std::fabs(face.normal[a]) > std::fabs(face.normal[drop]))
                drop = a;
        const int u = (drop + 1) % 3, v = (drop + 2) % 3;
        std::vector<Point> points;
        for (const D3DXVECTOR3& c : face.corners)
            points.emplace_back(c[u], c[v]);
        double twice = 0;
        for (size_t i = 0; i < points.size(); ++i)
        {
            const Point &a = points[i], &b = points[(i + 1) % points.size()];
            twice += a.first * b.second - b.first * a.second;
        }
        if (twice < 0)
            std::reverse(points.begin(), points.end());
        return points;
    }

    double Area(const std::vector<Point>& polygon)
    {
        double twice = 0;
        for (size_t i = 0; i < polygon.size(); ++i)
        {
            const Point &a = polygon[i], &b = polygon[(i + 1) % polygon.size()];
            twice += a.first * b.second - b.first * a.second;
        }
        return std::fabs(twice) / 2;
    }

    // The area two convex faces of one plane share: the one clipped by each edge of the other.
    double SharedArea(const Face& a, const Face& b)
    {
        std::vector<Point> kept = Flattened(a);
        const std::vector<Point> clip = Flattened(b);
        for (size_t i = 0; i < clip.size() && !kept.empty(); ++i)
        {
            const Point &p = clip[i], &q = clip[(i + 1) % clip.size()];
            const auto inside = [&](const Point& s) {
                return (q.first - p.first) * (s.second - p.second) - (q.second - p.second) * (s.first - p.first);
            };
            std::vector<Point> next;
            for (size_t k = 0; k < kept.size(); ++k)
            {
                const Point &s = kept[k], &e = kept[(k + 1) % kept.size()];
                const double ds = inside(s), de = inside(e);
                if (ds >= 0)
                    next.push_back(s);
                if ((ds >= 0) != (de >= 0))
                {
                    const double t = ds / (ds - de);
                    next.emplace_back(s.first + t * (e.first - s.first), s.second + t * (e.second - s.second));
                }
            }
            kept = next;
        }
        return kept.size() < 3 ? 0.0 : Area(kept);
    }

    bool SamePlaneSameFacing(const Face& a, const Face& b)
    {
        return D3DXVec3Dot(&a.normal, &b.normal) > 1.0f - kNormalEpsilon && std::fabs(a.dist - b.dist) < kPlaneEpsilon;
    }

    std::string Describe(const D3DXVECTOR3& v)
    {
        std::ostringstream text;
        text << v.x + 0.0f << ' ' << v.y + 0.0f << ' ' << v.z + 0.0f;   // no "-0"
        return text.str();
    }

    // "x = 640 facing -x", or the plane's normal and distance when it lies along no axis.
    std::string PlaneOf(const Face& face)
    {
        std::ostringstream text;
        for (int a = 0; a < 3; ++a)
            if (std::fabs(face.normal[a]) > 1.0f - kNormalEpsilon)
            {
                const char axis = char('x' + a);
                text << axis << " = " << face.dist * face.normal[a] << " facing " << (face.normal[a] > 0 ? "+" : "-") << axis;
                return text.str();
            }
        text << "normal " << Describe(face.normal) << " at " << face.dist;
        return text.str();
    }

    // A mover of the level: what it is called, its home and the farthest the game took it.
    struct Mover
    {
        Entity* entity;
        std::string what;
        D3DXVECTOR3 home;
        bool moves = true;
        D3DXVECTOR3 farEnd;
    };

    int BrushModelOf(Entity* e)
    {
        const std::string& name = static_cast<FakeModel*>(e->GetModel())->Name();
        return std::atoi(name.c_str() + 1);
    }

    class MoverFacesOnLevel : public ::testing::TestWithParam<const char*>
    {
    protected:
        void SetUp() override
        {
            SpawnDemoLevel(GetParam(), engine, level);
            ASSERT_TRUE(engine->level.IsLoaded());
        }
        void TearDown() override { level.reset(); }

        // A character dropped onto the mover's top at home.
        Walker* DropOnto(Entity* mover)
        {
            const D3DXVECTOR3 home = mover->m_position;
            return DropWalker(*level, D3DXVECTOR3(home.x, home.y, home.z + mover->GetModel()->GetExtents()->z + 34));
        }

        // Every mover, run as the game runs it from a start (a door touched, a platform or piston
        // with a character on it and touched) through its trip, its far end the farthest it went.
        std::vector<Mover> RunEveryMover()
        {
            std::vector<Mover> movers;
            std::vector<std::pair<Entity*, Walker*>> carried;
            for (Door* d : EntitiesOf<Door>(level->handler))
            {
                d->SetLocked(false, d->GetGroup());
                movers.push_back({d, "door \"" + d->GetName().ToStd() + "\"", d->GetHome()});
                movers.back().moves = d->GetUses() != Door::kUsesShut;
            }
            for (Elevator* e : EntitiesOf<Elevator>(level->handler))
            {
                e->SetLocked(false, e->GetGroup());
                movers.push_back({e, "platform from " + Describe(e->GetHome()), e->GetHome()});
                carried.emplace_back(e, DropOnto(e));
            }
            for (Piston* p : EntitiesOf<Piston>(level->handler))
            {
                movers.push_back({p, "piston \"" + p->GetName().ToStd() + "\"", p->GetHome()});
                carried.emplace_back(p, DropOnto(p));
            }
            TestSupport::StreamCapture log(std::cout);   // the platforms' log lines
            for (int i = 0; i < 50; ++i)
                level->Step(kDt);
            for (Door* d : EntitiesOf<Door>(level->handler))
                if (!d->IsOpen())
                    d->OnTouch(d);
            for (auto& [mover, walker] : carried)
                mover->OnTouch(walker);
            for (Mover& m : movers)
                m.farEnd = m.home;
            for (int i = 0; i < 1500; ++i)
            {
                level->Step(kDt);
                for (Mover& m : movers)
                {
                    const D3DXVECTOR3 now = m.entity->m_position - m.home, was = m.farEnd - m.home;
                    if (D3DXVec3LengthSq(&now) > D3DXVec3LengthSq(&was))
                        m.farEnd = m.entity->m_position;
                }
            }
            return movers;
        }

        // The mover's faces that lie in a world face's plane, facing its way, over some of it.
        std::vector<std::string> FacesInTheWorldsPlanes(const Mover& m, const D3DXVECTOR3& at)
        {
            const std::vector<Face> world = ModelFaces(engine->level, 0, D3DXVECTOR3(0, 0, 0));
            std::vector<std::string> found;
            for (const Face& face : ModelFaces(engine->level, BrushModelOf(m.entity), at - m.home))
            {
                double area = 0;
                std::string textures;
                for (const Face& w : world)
                {
                    if (!SamePlaneSameFacing(face, w))
                        continue;
                    const double shared = SharedArea(face, w);
                    if (shared < kLeastArea)
                        continue;
                    area += shared;
                    if (textures.find(w.texture) == std::string::npos)
                        textures += (textures.empty() ? "" : ", ") + w.texture;
                }
                if (area > 0)
                {
                    std::ostringstream text;
                    text << "its face at " << PlaneOf(face) << " lies in " << textures
                         << " over " << area << " square units";
                    found.push_back(text.str());
                }
            }
            return found;
        }

        ScratchWorkingDir directory;
        std::unique_ptr<LevelEngine> engine;
        std::unique_ptr<LevelSingletons> level;
    };

TEST_P(MoverFacesOnLevel, AtHomeAndAtItsFarEndNoFaceOfAMoverLiesOverAWorldFaceInItsPlane)
{
    const std::vector<Mover> movers = RunEveryMover();
    ASSERT_FALSE(movers.empty());
    for (const Mover& m : movers)
    {
        const D3DXVECTOR3 trip = m.farEnd - m.home;
        if (m.moves)
            EXPECT_GT(D3DXVec3Length(&trip), 8.0f) << m.what << " went nowhere";
        else
            EXPECT_EQ(m.farEnd, m.home) << m.what << " is shut for good";
        for (const auto& [end, at] : {std::make_pair("at home", m.home), std::make_pair("at its far end", m.farEnd)})
            for (const std::string& fault : FacesInTheWorldsPlanes(m, at))
                ADD_FAILURE() << GetParam() << ": " << m.what << " " << end << " (" << Describe(at) << "): " << fault;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, MoverFacesOnLevel, ::testing::Values("tutorial", "technologymap"));

}  // namespace MoverFaces
