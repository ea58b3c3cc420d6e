/*
 * Builds the openings between neighbouring leaves and uses them to find out whether an entity can
 * reach the void. MakeTreePortals encloses the tree in six portals to the outside node, then
 * pushes portals down the tree, cutting them at each splitting plane and adding a new one there.
 * FloodFromEntities walks these links and marks the leaves it reaches; FillOutside reads those
 * marks, so the three run in that order. A linked portal sits in two lists at once, one for each
 * node it joins, so a walk picks the next pointer with SideOf.
 */
#include "Portals.h"

#include <deque>
#include <limits>
#include <stdexcept>

namespace LevelCompiler
{
    namespace
    {
        // Margin between the brushes' bounds and the outer box, leaving room around the brushes: a
        // mins.x of -64 puts that face at -72.
        constexpr double kSideSpace = 8.0;

        // Slot 0 is the side the portal's normal points into. The next pointers are overwritten,
        // so the portal must not be linked anywhere when this is called.
        void AddPortalToNodes(Portal* p, Node* front, Node* back)
        {
            p->nodes[0] = front;
            p->next[0] = front->portals;
            front->portals = p;
            p->nodes[1] = back;
            p->next[1] = back->portals;
            back->portals = p;
        }

        // Follows the address of each link, so removing the first portal is no special case. Only
        // the slot for l is cleared; the portal stays in its other node's list until that is
        // removed too.
        void RemovePortalFromNode(Portal* portal, Node* l)
        {
            Portal** pp = &l->portals;
            for (;;)
            {
                Portal* t = *pp;
                if (!t) throw std::logic_error("portal not linked to its node");
                if (t == portal) break;
                // A portal in this list may hold l in either slot, and the link to follow depends
                // on which.
                pp = t->nodes[0] == l ? &t->next[0] : &t->next[1];
            }
            if (portal->nodes[0] == l)
            {
                *pp = portal->next[0];
                portal->nodes[0] = nullptr;
            }
            else
            {
                *pp = portal->next[1];
                portal->nodes[1] = nullptr;
            }
        }

        void MakeHeadnodePortals(Tree& tree)
        {
            Node* node = tree.head;
            Vec3 bounds[2] = {tree.mins - Vec3{kSideSpace, kSideSpace, kSideSpace},
                              tree.maxs + Vec3{kSideSpace, kSideSpace, kSideSpace}};
            tree.outsideNode = Node{};
            tree.outsideNode.outside = true;
            Portal* portals[6];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 2; ++j)
                {
                    // Faces 0..2 are the lower bounds on x, y and z, faces 3..5 the upper ones.
                    int n = j * 3 + i;
                    Portal* p = tree.NewPortal();
                    portals[n] = p;
                    Plane pl;
                    if (j)
                    {
                        // Upper faces are negated so that all six normals point into the box, with
                        // the head node in front. With an upper x bound of 108, the plane is (-1,
                        // 0, 0) with dist -108, and x = 50 lies 58 in front.
                        pl.normal[i] = -1;
                        pl.dist = -bounds[j][i];
                    }
                    else
                    {
                        pl.normal[i] = 1;
                        pl.dist = bounds[j][i];
                    }
                    pl.type = i;
                    p->plane = pl;
                    p->winding = Winding::ForPlane(pl.normal, pl.dist);
                    AddPortalToNodes(p, node, &tree.outsideNode);
                }
            // Each face starts as a huge winding; cutting it by the other five planes leaves one
            // rectangle of the box.
            for (int i = 0; i < 6; ++i)
                for (int j = 0; j < 6; ++j)
                    if (i != j)
                        portals[i]->winding.Clip(portals[j]->plane.normal, portals[j]->plane.dist, kOnEpsilon);
        }

        // Takes the bounds from the portals around the node. A node without portals keeps mins
        // above maxs, a value that has no effect when merged by Min and Max.
        void CalcNodeBounds(Node* node)
        {
            const double big = std::numeric_limits<double>::max();
            node->mins = {big, big, big};
            node->maxs = {-big, -big, -big};
            for (Portal* p = node->portals; p; p = p->next[SideOf(p, node)])
                for (const Vec3& v : p->winding.points)
                {
                    node->mins = Min(node->mins, v);
                    node->maxs = Max(node->maxs, v);
                }
        }

        // Trims the splitting plane's winding by the portals around the node, leaving just the
        // part inside it. It must run before SplitNodePortals, which empties that list.
        void MakeNodePortal(Tree& tree, Node* node)
        {
            const Plane& np = (*tree.planes)[node->plane];
            Winding w = Winding::ForPlane(np.normal, np.dist);
            for (Portal* p = node->portals; p && !w.Empty(); p = p->next[SideOf(p, node)])
            {
                // Clipping keeps the front side. When the node is behind the portal, the plane is
                // turned round so that the node's side is kept.
                if (p->nodes[0] == node) w.Clip(p->plane.normal, p->plane.dist, kOnEpsilon);
                else w.Clip(-p->plane.normal, -p->plane.dist, kOnEpsilon);
            }
            // The plane misses the node's space or only grazes it, so the children get no portal
            // between them.
            if (w.Empty() || w.IsTiny()) return;
            Portal* np2 = tree.NewPortal();
            np2->plane = np;
            // ComputeVisibility uses this to skip portals that lie on no splitting plane.
            np2->onNode = node;
            np2->winding = std::move(w);
            AddPortalToNodes(np2, node->children[0], node->children[1]);
        }

        // Hands each portal of the node to the child or children it touches. The neighbour on the
        // far side is relinked too, since its list must hold the pieces instead of the whole.
        void SplitNodePortals(Tree& tree, Node* node)
        {
            const Plane& plane = (*tree.planes)[node->plane];
            Node* f = node->children[0];
            Node* b = node->children[1];
            Portal* next = nullptr;
            for (Portal* p = node->portals; p; p = next)
            {
                int side = SideOf(p, node);
                // Read before unlinking, because relinking p below overwrites its next pointers.
                next = p->next[side];
                Node* other = p->nodes[!side];
                RemovePortalFromNode(p, p->nodes[0]);
                RemovePortalFromNode(p, p->nodes[1]);
                Winding fw, bw;
                p->winding.Split(plane.normal, plane.dist, kOnEpsilon, fw, bw);
                // Slivers count as nothing. If both pieces go, the portal stays unlinked with null
                // nodes, which ComputeVisibility checks for.
                if (!fw.Empty() && fw.IsTiny()) fw.points.clear();
                if (!bw.Empty() && bw.IsTiny()) bw.points.clear();
                if (fw.Empty() && bw.Empty()) continue;
                if (fw.Empty() || bw.Empty())
                {
                    Node* to = fw.Empty() ? b : f;
                    // The child takes the slot its parent had, so the portal's normal still points
                    // into nodes[0].
                    if (side == 0) AddPortalToNodes(p, to, other);
                    else AddPortalToNodes(p, other, to);
                    continue;
                }
                // The copy brings along the plane and onNode; its copied links are replaced when
                // it is added below. p keeps the front piece and np takes the back one.
                Portal* np = tree.NewPortal();
                *np = *p;
                np->winding = std::move(bw);
                p->winding = std::move(fw);
                if (side == 0)
                {
                    AddPortalToNodes(p, f, other);
                    AddPortalToNodes(np, b, other);
                }
                else
                {
                    AddPortalToNodes(p, other, f);
                    AddPortalToNodes(np, other, b);
                }
            }
            node->portals = nullptr;
        }

        void MakeTreePortalsR(Tree& tree, Node* node)
        {
            // Bounds come from the portal list, so they must be taken before the split empties it.
            CalcNodeBounds(node);
            if (node->IsLeaf()) return;
            MakeNodePortal(tree, node);
            SplitNodePortals(tree, node);
            MakeTreePortalsR(tree, node->children[0]);
            MakeTreePortalsR(tree, node->children[1]);
        }

        // Rebuilds interior bounds from the leaves upward, so a parent covers exactly what its
        // children cover.
        void UnionChildBounds(Node* node)
        {
            if (node->IsLeaf()) return;
            UnionChildBounds(node->children[0]);
            UnionChildBounds(node->children[1]);
            node->mins = Min(node->children[0]->mins, node->children[1]->mins);
            node->maxs = Max(node->children[0]->maxs, node->children[1]->maxs);
        }
    }

    void MakeTreePortals(Tree& tree)
    {
        MakeHeadnodePortals(tree);
        MakeTreePortalsR(tree, tree.head);
        UnionChildBounds(tree.head);
    }

    // Searches breadth first with all sources queued at the start. A leaf's flood value is its
    // source's index plus one, so that 0 can mean not reached, and floodFrom is the portal it was
    // entered through.
    LeakReport FloodFromEntities(Tree& tree, const std::vector<FloodSource>& sources, int& reachedSources)
    {
        LeakReport report;
        reachedSources = 0;
        std::deque<std::pair<Node*, int>> queue;
        for (size_t i = 0; i < sources.size(); ++i)
        {
            // Raising the point by one unit lifts an origin that rests exactly on a floor clear of
            // that surface.
            Node* leaf = tree.LeafAt(sources[i].origin + Vec3{0, 0, 1});
            if (leaf->Opaque()) continue;
            // Counted before the flood test, so two entities in one leaf both count, while one
            // inside an opaque leaf does not.
            ++reachedSources;
            if (leaf->flood) continue;
            leaf->flood = static_cast<int>(i) + 1;
            leaf->floodFrom = nullptr;
            queue.emplace_back(leaf, static_cast<int>(i));
        }
        while (!queue.empty())
        {
            auto [leaf, source] = queue.front();
            queue.pop_front();
            for (Portal* p = leaf->portals; p; p = p->next[SideOf(p, leaf)])
            {
                Node* other = OtherSide(p, leaf);
                // Leaves are marked when queued, not when taken out, so none is queued twice.
                if (other->Opaque() || other->flood) continue;
                other->flood = source + 1;
                other->floodFrom = p;
                if (other->outside)
                {
                    // Walk back to the source: the last opening inside the brushes' bounds is near the leak.
                    report.leaked = true;
                    report.source = sources[source].description;
                    std::vector<Portal*> path;
                    // The walk stops at the source's leaf, whose floodFrom is null. The path
                    // therefore runs from the outside inward, and its last element is the opening
                    // nearest the source.
                    for (Node* n = other; n->floodFrom; n = OtherSide(n->floodFrom, n))
                        path.push_back(n->floodFrom);
                    // Starts with the opening nearest the source, so there is a point even if that
                    // one already lies beyond the bounds. The loop then moves it outward until an
                    // opening's centre leaves them.
                    report.point = path.back()->winding.Centre();
                    for (auto it = path.rbegin(); it != path.rend(); ++it)
                    {
                        Vec3 c = (*it)->winding.Centre();
                        bool inside = true;
                        for (int k = 0; k < 3; ++k)
                            if (c[k] < tree.mins[k] - 0.5 || c[k] > tree.maxs[k] + 0.5) inside = false;
                        if (!inside) break;
                        report.point = c;
                    }
                    return report;
                }
                queue.emplace_back(other, source);
            }
        }
        return report;
    }

    // Needs a flood that ran to its end: after a leak the search returns early, and leaves it had
    // not yet reached would be filled as well.
    void FillOutside(Tree& tree)
    {
        tree.ForEachLeaf([](Node* leaf) {
            if (!leaf->Opaque() && !leaf->flood)
                leaf->contents = CONTENTS_SOLID;
        });
    }
}
