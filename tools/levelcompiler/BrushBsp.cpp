// Builds a BSP tree by splitting brushes with the planes of their own sides.
#include "BspTree.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace LevelCompiler
{
    // Turns a set of convex brushes into a binary tree of nodes and leaves, and answers queries on
    // it. BuildBrushTree copies the chosen brushes without their bevel sides and hands them to
    // TreeBuilder, which picks the plane of a brush side, cuts the list in two with SplitBrush and
    // recurses until no usable side is left. The onNode flag on the sides carries state down the
    // recursion and makes it end. Side planes face out of the brush, which the volume and clipping
    // code rely on. Bounds must be current before a brush is classified, so each cut piece
    // recomputes its own.
    void Brush::ComputeBounds()
    {
        // The box starts inside out so that the first point sets both ends. A brush without points
        // keeps mins above maxs.
        const double big = std::numeric_limits<double>::max();
        mins = {big, big, big};
        maxs = {-big, -big, -big};
        for (const BrushSide& s : sides)
            for (const Vec3& p : s.winding.points)
            {
                mins = Min(mins, p);
                maxs = Max(maxs, p);
            }
    }

    // Sums pyramids that share one corner of the brush as their apex and have the sides as bases.
    // For a cube of 64 with the corner at its origin, the three sides through the corner add 0 and
    // the others add 64 * 4096 each, so 786432 / 3 = 262144. Returns 0 when no side has a winding.
    double Brush::Volume(const PlaneSet& planes) const
    {
        const Vec3* corner = nullptr;
        for (const BrushSide& s : sides)
            if (!s.winding.Empty())
            {
                corner = &s.winding.points[0];
                break;
            }
        if (!corner) return 0;
        double volume = 0;
        for (const BrushSide& s : sides)
        {
            if (s.winding.Empty()) continue;
            const Plane& p = planes[s.plane];
            // Height of the apex behind this side. It is positive inside a convex brush because
            // the normal points outwards.
            double d = -(Dot(*corner, p.normal) - p.dist);
            volume += d * s.winding.Area();
        }
        return volume / 3.0;
    }

    // Walks down from the head, which must be set. A point exactly on a plane goes to the front
    // child, so each point ends in one leaf.
    Node* Tree::LeafAt(const Vec3& p) const
    {
        Node* n = head;
        while (!n->IsLeaf())
            n = n->children[(*planes)[n->plane].Distance(p) >= 0 ? 0 : 1];
        return n;
    }

    void Tree::ForEachLeaf(const std::function<void(Node*)>& f) const
    {
        std::vector<Node*> stack{head};
        while (!stack.empty())
        {
            Node* n = stack.back();
            stack.pop_back();
            if (n->IsLeaf())
            {
                f(n);
                continue;
            }
            // The back child is pushed first so that the front one is popped first. Leaves are
            // therefore visited front to back, the same order in which BspWriter descends.
            stack.push_back(n->children[1]);
            stack.push_back(n->children[0]);
        }
    }

    namespace
    {
        constexpr double kSideEpsilon = 0.01;

        // Tells on which sides of the plane the brush reaches by more than kSideEpsilon. The
        // result is 0 for a brush that stays within the epsilon on both sides.
        int BrushSideOfPlane(const Brush& b, const Plane& p)
        {
            // For an axial plane the bounds are enough, which saves a loop over all the points.
            if (p.type < 3)
            {
                int s = 0;
                if (p.normal[p.type] > 0)
                {
                    if (b.maxs[p.type] > p.dist + kSideEpsilon) s |= SIDE_FRONT;
                    if (b.mins[p.type] < p.dist - kSideEpsilon) s |= SIDE_BACK;
                }
                else
                {
                    // With a negative normal the distance grows as the coordinate falls, so mins
                    // gives the farthest point in front. For normal -1, dist -64 and a brush from
                    // 0 to 32, -0 > -63.99 sets the front bit, while -32 < -64.01 fails.
                    if (-b.mins[p.type] > p.dist + kSideEpsilon) s |= SIDE_FRONT;
                    if (-b.maxs[p.type] < p.dist - kSideEpsilon) s |= SIDE_BACK;
                }
                return s;
            }
            int s = 0;
            for (const BrushSide& side : b.sides)
                for (const Vec3& v : side.winding.points)
                {
                    double d = p.Distance(v);
                    if (d > kSideEpsilon) s |= SIDE_FRONT;
                    else if (d < -kSideEpsilon) s |= SIDE_BACK;
                }
            return s;
        }

        // Splits a brush fragment by a plane into the pieces in front and behind (either may be null).
        void SplitBrush(const Brush& b, int planeNum, const PlaneSet& planes, std::unique_ptr<Brush>& front,
                        std::unique_ptr<Brush>& back)
        {
            const Plane& plane = planes[planeNum];
            // Both start at 0, so dFront cannot be negative nor dBack positive, even for a brush
            // wholly on one side.
            double dFront = 0, dBack = 0;
            for (const BrushSide& s : b.sides)
                for (const Vec3& v : s.winding.points)
                {
                    double d = plane.Distance(v);
                    dFront = std::max(dFront, d);
                    dBack = std::min(dBack, d);
                }
            // A brush that reaches less than 0.1 to one side is kept whole on the other, so no
            // sliver is cut off. One that is that thin on both sides goes to the back, as this
            // test comes first.
            if (dFront < 0.1)
            {
                back = std::make_unique<Brush>(b);
                return;
            }
            if (dBack > -0.1)
            {
                front = std::make_unique<Brush>(b);
                return;
            }

            // The cross-section of the brush starts as a winding over the whole plane and is
            // trimmed by each side. The side planes are negated because they face outwards and the
            // part inside is wanted.
            Winding mid = Winding::ForPlane(plane.normal, plane.dist);
            for (const BrushSide& s : b.sides)
            {
                const Plane& sp = planes[s.plane];
                mid.Clip(-sp.normal, -sp.dist, 0);
                if (mid.Empty()) break;
            }
            if (mid.Empty() || mid.IsTiny())
            {
                // No usable cross-section, so the brush stays whole on the side where it reaches
                // farther: dFront 5 and dBack -3 send it to the front, a tie to the back.
                if (dFront > -dBack) front = std::make_unique<Brush>(b);
                else back = std::make_unique<Brush>(b);
                return;
            }

            std::unique_ptr<Brush> pieces[2] = {std::make_unique<Brush>(), std::make_unique<Brush>()};
            for (auto& piece : pieces)
            {
                piece->contents = b.contents;
                // Every fragment keeps the index of its whole brush, which MakeLeaf stores in the
                // leaves.
                piece->original = b.original;
                piece->line = b.line;
            }
            for (const BrushSide& s : b.sides)
            {
                if (s.winding.Empty()) continue;
                Winding parts[2];
                s.winding.Split(plane.normal, plane.dist, 0, parts[0], parts[1]);
                for (int i = 0; i < 2; ++i)
                {
                    if (parts[i].Empty()) continue;
                    // Copies the side's plane, texinfo and flags, so a piece of an original face
                    // stays visible and keeps its onNode mark.
                    BrushSide ns = s;
                    ns.winding = std::move(parts[i]);
                    pieces[i]->sides.push_back(std::move(ns));
                }
            }
            for (int i = 0; i < 2; ++i)
            {
                BrushSide cut;
                // The cut closes both pieces and must face out of each. The front piece lies in
                // front of the plane, so it takes the opposite plane, which differs in the lowest
                // bit, and the reversed winding.
                cut.plane = i == 0 ? (planeNum ^ 1) : planeNum;
                cut.winding = i == 0 ? mid.Reversed() : mid;
                cut.visible = false;
                // Keeps SelectSplit from choosing this plane again further down.
                cut.onNode = true;
                pieces[i]->sides.push_back(std::move(cut));
                pieces[i]->ComputeBounds();
                // Fewer than four sides cannot enclose a volume.
                bool bad = pieces[i]->sides.size() < 4;
                for (int k = 0; k < 3 && !bad; ++k)
                    if (pieces[i]->mins[k] < -kHugeExtent || pieces[i]->maxs[k] > kHugeExtent) bad = true;
                // A piece that is malformed, reaches beyond kHugeExtent or has a volume below 1 is
                // dropped, and its output stays null.
                if (bad || pieces[i]->Volume(planes) < 1.0)
                    pieces[i].reset();
            }
            // When neither piece survives, the uncut brush is kept so that it does not vanish from
            // the tree.
            if (!pieces[0] && !pieces[1])
            {
                if (dFront > -dBack) front = std::make_unique<Brush>(b);
                else back = std::make_unique<Brush>(b);
                return;
            }
            front = std::move(pieces[0]);
            back = std::move(pieces[1]);
        }

        class TreeBuilder
        {
        public:
            TreeBuilder(Tree& tree, const PlaneSet& planes) : m_tree(tree), m_planes(planes) {}

            // Makes the node for this list and, through recursion, everything below it. An empty
            // list gives a leaf with contents 0. The Tree owns the nodes, so the raw pointers stay
            // good while its node list grows.
            Node* Build(std::vector<std::unique_ptr<Brush>> list, Node* parent)
            {
                Node* node = m_tree.NewNode();
                node->parent = parent;
                int split = SelectSplit(list);
                if (split < 0)
                {
                    MakeLeaf(node, list);
                    return node;
                }
                node->plane = split;
                std::vector<std::unique_ptr<Brush>> sides[2];
                for (auto& b : list)
                {
                    std::unique_ptr<Brush> parts[2];
                    SplitBrush(*b, split, m_planes, parts[0], parts[1]);
                    for (int i = 0; i < 2; ++i)
                    {
                        if (!parts[i]) continue;
                        // Marks sides that lie on the split plane, whichever way they face: planes
                        // 6 and 7 both shift to 3. Without this the same plane could be chosen
                        // again and the recursion would not end.
                        for (BrushSide& s : parts[i]->sides)
                            if ((s.plane >> 1) == (split >> 1)) s.onNode = true;
                        sides[i].push_back(std::move(parts[i]));
                    }
                }
                // SplitBrush made copies, so the parent's brushes can be freed before going
                // deeper.
                list.clear();
                node->children[0] = Build(std::move(sides[0]), node);
                node->children[1] = Build(std::move(sides[1]), node);
                return node;
            }

        private:
            // Scores the plane of each usable side against the whole list and returns the best, or
            // -1 when none is left and the list becomes a leaf. The second pass, which admits
            // sides that are not visible, runs only if the first found nothing.
            int SelectSplit(const std::vector<std::unique_ptr<Brush>>& list)
            {
                int best = -1;
                long bestValue = std::numeric_limits<long>::min();
                std::set<int> tested;
                for (int pass = 0; pass < 2 && best < 0; ++pass)
                {
                    for (const auto& b : list)
                        for (const BrushSide& s : b->sides)
                        {
                            if (s.onNode || s.bevel || (pass == 0 && !s.visible)) continue;
                            // The even number stands for both directions of a plane, so each pair
                            // is scored once and a node's plane is always even.
                            int pnum = s.plane & ~1;
                            if (!tested.insert(pnum).second) continue;
                            const Plane& p = m_planes[pnum];
                            long front = 0, back = 0, splits = 0, facing = 0;
                            for (const auto& o : list)
                            {
                                int side = BrushSideOfPlane(*o, p);
                                if (side == SIDE_BOTH) ++splits;
                                else if (side & SIDE_FRONT) ++front;
                                else if (side & SIDE_BACK) ++back;
                                for (const BrushSide& os : o->sides)
                                    if ((os.plane & ~1) == pnum && !os.onNode) ++facing;
                            }
                            // Rewards planes that many sides share, and punishes cuts and
                            // imbalance. With 2 facing sides, 1 split, 4 brushes in front and 1
                            // behind it is 10 - 5 - 3 = 2, and an axial plane raises that to 7.
                            long value = 5 * facing - 5 * splits - std::labs(front - back);
                            if (p.type < 3) value += 5;
                            // A tie keeps the earlier plane, so the result follows the order of
                            // the brushes and their sides.
                            if (value > bestValue)
                            {
                                bestValue = value;
                                best = pnum;
                            }
                        }
                }
                return best;
            }

            void MakeLeaf(Node* node, const std::vector<std::unique_ptr<Brush>>& list)
            {
                node->plane = -1;
                node->contents = 0;
                for (const auto& b : list)
                {
                    node->contents |= b->contents;
                    // Several fragments of one brush can end in the same leaf, which must list
                    // that brush once.
                    if (std::find(node->brushes.begin(), node->brushes.end(), b->original) == node->brushes.end())
                        node->brushes.push_back(b->original);
                }
            }

            Tree& m_tree;
            const PlaneSet& m_planes;
        };
    }

    std::unique_ptr<Tree> BuildBrushTree(const std::vector<Brush>& all, const std::vector<int>& brushes,
                                         const PlaneSet& planes)
    {
        auto tree = std::make_unique<Tree>();
        // The tree keeps a pointer, so the plane set must outlive it.
        tree->planes = &planes;
        const double big = std::numeric_limits<double>::max();
        tree->mins = {big, big, big};
        tree->maxs = {-big, -big, -big};
        std::vector<std::unique_ptr<Brush>> list;
        for (int i : brushes)
        {
            auto b = std::make_unique<Brush>(all[i]);
            b->original = i;
            // Bevels serve box traces and must not shape the tree. They are removed from the copy,
            // and the caller's brushes stay as they are.
            b->sides.erase(std::remove_if(b->sides.begin(), b->sides.end(),
                                          [](const BrushSide& s) { return s.bevel; }),
                           b->sides.end());
            tree->mins = Min(tree->mins, b->mins);
            tree->maxs = Max(tree->maxs, b->maxs);
            list.push_back(std::move(b));
        }
        // Replaces the inside-out start values, which would otherwise remain as the bounds.
        if (list.empty())
            tree->mins = tree->maxs = {};
        TreeBuilder builder(*tree, planes);
        tree->head = builder.Build(std::move(list), nullptr);
        tree->outsideNode.outside = true;
        return tree;
    }
}
