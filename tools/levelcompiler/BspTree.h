// The in-memory tree a model compiles to: brushes, nodes and leaves, portals and faces.
#pragma once

#include "PlaneSet.h"
#include "Winding.h"

#include <functional>
#include <memory>
#include <vector>

namespace LevelCompiler
{
    constexpr int CONTENTS_SOLID = 0x1;

    struct BrushSide
    {
        int plane = -1;
        int texinfo = -1;
        Winding winding;
        bool visible = true;   // an original face of the brush (not made by a split)
        bool onNode = false;   // its plane was used by a node above
        bool bevel = false;    // added for box traces only
    };

    struct Brush
    {
        std::vector<BrushSide> sides;
        Vec3 mins, maxs;
        int contents = CONTENTS_SOLID;
        int original = -1;   // index of the whole brush this is part of
        int line = 0;        // where it stands in the source

        void ComputeBounds();
        double Volume(const PlaneSet& planes) const;
    };

    struct Portal;
    struct Face;

    struct Node
    {
        int plane = -1;   // -1 for a leaf
        Node* children[2] = {nullptr, nullptr};
        Node* parent = nullptr;
        Vec3 mins, maxs;
        Portal* portals = nullptr;
        std::vector<Face*> faces;   // faces on the node's plane

        // Leaves only.
        int contents = 0;
        std::vector<int> brushes;   // whole brushes (indices of the compile's brush list)
        int cluster = -1;
        bool outside = false;       // the region around the tree
        int flood = 0;              // flood mark
        Portal* floodFrom = nullptr;

        bool IsLeaf() const { return plane == -1; }
        bool Opaque() const { return (contents & CONTENTS_SOLID) != 0; }
    };

    // A convex opening on a node's plane between two leaves; nodes[0] lies in front of the plane.
    struct Portal
    {
        Plane plane;
        Node* onNode = nullptr;   // the node whose plane it lies on; null for the outer box
        Node* nodes[2] = {nullptr, nullptr};
        Portal* next[2] = {nullptr, nullptr};
        Winding winding;
        Face* face[2] = {nullptr, nullptr};   // face seen from nodes[i]
    };

    struct Face
    {
        int plane = -1;       // plane the face looks along (its front)
        int texinfo = -1;
        int contents = 0;
        Winding winding;
        Node* node = nullptr;   // node it is stored on
        std::vector<Face*> fragments;   // after subdivision: the pieces that replace it
        bool merged = false;   // absorbed by another face
        // Output.
        int outputIndex = -1;
        int lightOffset = -1;
        int lightWidth = 0, lightHeight = 0;
        int texMins[2] = {0, 0};
    };

    struct Tree
    {
        Node* head = nullptr;
        Node outsideNode;
        const PlaneSet* planes = nullptr;
        Vec3 mins, maxs;   // bounds of the brushes
        std::vector<std::unique_ptr<Node>> nodes;
        std::vector<std::unique_ptr<Portal>> portals;
        std::vector<std::unique_ptr<Face>> faces;

        Node* NewNode()
        {
            nodes.push_back(std::make_unique<Node>());
            return nodes.back().get();
        }
        Portal* NewPortal()
        {
            portals.push_back(std::make_unique<Portal>());
            return portals.back().get();
        }
        Face* NewFace()
        {
            faces.push_back(std::make_unique<Face>());
            return faces.back().get();
        }
        // The leaf that holds the point.
        Node* LeafAt(const Vec3& p) const;
        void ForEachLeaf(const std::function<void(Node*)>& f) const;
    };

    // Builds the tree of a set of whole brushes (their indices into `all`).
    std::unique_ptr<Tree> BuildBrushTree(const std::vector<Brush>& all, const std::vector<int>& brushes,
                                         const PlaneSet& planes);
}
