// What the level needs of the live objects it links into its clusters and traces against. Models
// and particle systems meet these by their own accessors; the level walks their live lists in the
// order the lists hold.
#pragma once

#include "platform/d3dx9math.h"

#include <concepts>

namespace Vandrel
{
    struct IModel;

    // Vectors are handed out by pointer or by value.
    inline const D3DXVECTOR3& LevelVector(const D3DXVECTOR3* v) { return *v; }
    inline const D3DXVECTOR3& LevelVector(const D3DXVECTOR3& v) { return v; }

    template <typename T>
    concept LevelVectorSource = requires(T v) {
        { LevelVector(v) } -> std::convertible_to<const D3DXVECTOR3&>;
    };

    // A placed model: its box, id, collision type (0 solid, 1 trigger, other values untested),
    // level brush model (-1 for a mesh model) and cluster list.
    template <typename T>
    concept LinkedModel = requires(T& m) {
        { m.GetPosition() } -> LevelVectorSource;
        { m.GetExtents() } -> LevelVectorSource;
        { m.GetBoxMin() } -> LevelVectorSource;
        { m.GetBoxMax() } -> LevelVectorSource;
        { m.GetCentreOffset() } -> LevelVectorSource;
        { m.GetId() } -> std::convertible_to<int>;
        { m.GetCollisionType() } -> std::convertible_to<int>;
        { m.GetBrushModel() } -> std::convertible_to<int>;
        { m.GetClusters() } -> std::same_as<int*>;
    };

    // A particle system: a sphere around its position, and its cluster list.
    template <typename T>
    concept LinkedParticleSystem = requires(T& p) {
        { p.GetPosition() } -> LevelVectorSource;
        { p.GetRadius() } -> std::convertible_to<float>;
        { p.GetClusters() } -> std::same_as<int*>;
    };

    // The interface a traced model is reported by. A type that is not an IModel provides an
    // overload of its own, found by argument-dependent lookup.
    template <typename T>
        requires std::convertible_to<T*, IModel*>
    IModel* TraceHit(T* model)
    {
        return model;
    }
}
