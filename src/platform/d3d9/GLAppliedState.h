// Inside the Direct3D 9 layer: which groups of GL state the backend must set again at a draw. Each
// group remembers the inputs it was last applied from (the device states it reads, as 32-bit
// words); it is marked when those really change, and only marked groups are applied. Anything
// that sets GL state outside the draw path (clears, presents, blits, deletions) marks every group.
#pragma once

#include <cstdint>
#include <cstring>

namespace d3d9
{
    enum class GLGroup
    {
        Target,            // frame buffer, viewport, depth range
        Raster,            // depth test and writes, fill, shading, culling, colour writes, depth bias
        Blend,             // alpha test, blending, dithering
        Stencil,
        Samplers,          // one per sampler from here
        Transforms = Samplers + 16,
        LightsAndMaterial,
        Fog,
        Points,
        Stages,            // the fixed-function texture stages and their textures
        ProgramTextures,   // the textures a program samples
        Program,
        Count,
    };

    // The inputs of one group, gathered before the group is looked at.
    class GLGroupInputs
    {
    public:
        void Add(uint32_t word)
        {
            if (m_count < kMaxWords)
                m_words[m_count] = word;
            ++m_count;
        }
        void Add(float value)
        {
            uint32_t word;
            std::memcpy(&word, &value, 4);
            Add(word);
        }
        void Add(const void* pointer)
        {
            const uint64_t bits = reinterpret_cast<uintptr_t>(pointer);
            Add(uint32_t(bits));
            Add(uint32_t(bits >> 32));
        }
        void AddFloats(const float* values, int count)
        {
            for (int i = 0; i < count; ++i)
                Add(values[i]);
        }
        void AddWords(const uint32_t* words, int count)
        {
            for (int i = 0; i < count; ++i)
                Add(words[i]);
        }

        // Empty again, for the next group's inputs.
        void Clear() { m_count = 0; }

        static const int kMaxWords = 512;
        uint32_t m_words[kMaxWords];
        int m_count = 0;
    };

    enum GLClientArray : uint32_t
    {
        kVertexArray = 1,
        kNormalArray = 2,
        kColourArray = 4,
        kSecondaryColourArray = 8,
        kAllClientArrays = 15,
    };

    // A set of vertex arrays.
    struct GLArrays
    {
        uint32_t client = 0;       // GLClientArray bits
        uint32_t texCoords = 0;    // units whose coordinate array it holds
        uint32_t attributes = 0;   // generic attribute arrays
    };

    // The vertex inputs and texture bindings GL has now, as far as the draws set them: a draw
    // changes only what differs. Stale (after anything else touched GL) means set everything.
    struct GLBindings
    {
        static const int kUnits = 16;
        bool stale = true;             // the next draw forgets the rest and sets all it uses
        bool arraysKnown = false;      // whether arrays says which arrays GL has on
        GLArrays arrays;
        int clientActiveUnit = 0;
        int activeUnit = 0;
        uint32_t textures[kUnits] = {};
    };

    class GLAppliedState
    {
    public:
        // Whether the group must be applied for these inputs: it is marked, its inputs changed, or
        // tracking is off. Afterwards the group counts as applied from them.
        bool Needs(GLGroup group, const GLGroupInputs& inputs)
        {
            Entry& e = m_entries[int(group)];
            const bool same = e.applied && e.count == inputs.m_count && inputs.m_count <= GLGroupInputs::kMaxWords &&
                              std::memcmp(e.words, inputs.m_words, sizeof(uint32_t) * size_t(inputs.m_count)) == 0;
            if (same && m_tracking)
            {
                ++m_skipped;
                return false;
            }
            e.applied = inputs.m_count <= GLGroupInputs::kMaxWords;
            e.count = inputs.m_count;
            if (e.applied)
                std::memcpy(e.words, inputs.m_words, sizeof(uint32_t) * size_t(inputs.m_count));
            ++m_applied;
            return true;
        }
        void Mark(GLGroup group) { m_entries[int(group)].applied = false; }
        void MarkAll()
        {
            for (Entry& e : m_entries)
                e.applied = false;
            m_bindings.stale = true;
        }
        GLBindings& Bindings() { return m_bindings; }

        // Off: every group is applied at every draw (what the tests compare against).
        void SetTracking(bool on) { m_tracking = on; }
        bool Tracking() const { return m_tracking; }
        uint64_t AppliedGroups() const { return m_applied; }
        uint64_t SkippedGroups() const { return m_skipped; }

    private:
        struct Entry
        {
            bool applied = false;
            int count = 0;
            uint32_t words[GLGroupInputs::kMaxWords];
        };
        Entry m_entries[int(GLGroup::Count)];
        GLBindings m_bindings;
        bool m_tracking = true;
        uint64_t m_applied = 0, m_skipped = 0;
    };
}
