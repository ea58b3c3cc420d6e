/*
 * Turns the objects of an animation set into one track list per animated frame, with key times in
 * seconds. ReadAnimationSet walks the children of each Animation, taking the frame name from a
 * reference and passing key objects to ReadKeys, which appends to the rotation, scale and
 * translation lists. Malformed input ends the read with an error instead of a partial result.
 */
#include "XAnimationReader.h"

namespace platform::xfile
{
    namespace
    {
        enum KeyType : DWORD { kRotation = 0, kScale = 1, kPosition = 2, kMatrix = 4 };

        // Appends to the lists, so an animation can spread its rotation, scale and position over
        // several key objects.
        void ReadKeys(const Object& object, double ticksPerSecond, anim::Animation& animation)
        {
            ValueReader r(object);
            const DWORD type = r.ReadUInt("the key type");
            // The number of floats a key of this type must have. It stays unset for an unknown
            // type, so the code relies on Fail not returning.
            DWORD values;
            switch (type)
            {
            case kRotation: values = 4; break;
            case kScale:
            case kPosition: values = 3; break;
            case kMatrix: values = 16; break;
            default: r.Fail("has unknown key type " + std::to_string(type));
            }
            const DWORD count = r.ReadCount("the key count", 2);
            // Below any possible time, so a first key at 0 passes. Keys with equal times are
            // accepted; only a step backwards fails.
            double last = -1.0;
            for (DWORD k = 0; k < count; ++k)
            {
                const DWORD ticks = r.ReadUInt("a key time");
                // With 4800 ticks per second, a key at 2400 ticks lands at 0.5 seconds.
                const double time = ticks / ticksPerSecond;
                if (time < last)
                    r.Fail("key " + std::to_string(k) + " comes before the key ahead of it");
                last = time;
                const DWORD n = r.ReadUInt("a key's value count");
                // Besides catching bad data, this keeps n within the 16 elements of v.
                if (n != values)
                    r.Fail("key " + std::to_string(k) + " has " + std::to_string(n) + " values, its type " +
                           std::to_string(values));
                float v[16];
                for (DWORD i = 0; i < n; ++i)
                    v[i] = r.ReadFloat("a key value");
                switch (type)
                {
                case kRotation:
                    // The file puts w first while D3DXQUATERNION takes it last: the values 1, 0,
                    // 0, 0 become (0, 0, 0, 1), the identity.
                    animation.rotations.push_back({time, D3DXQUATERNION(v[1], v[2], v[3], v[0])});
                    break;
                case kScale: animation.scales.push_back({time, D3DXVECTOR3(v[0], v[1], v[2])}); break;
                case kPosition: animation.translations.push_back({time, D3DXVECTOR3(v[0], v[1], v[2])}); break;
                default:
                {
                    // A matrix key is split into one key in each of the three lists, all at the
                    // same time, so matrices need no track of their own.
                    D3DXMATRIX m(v);
                    D3DXVECTOR3 s, t;
                    D3DXQUATERNION q;
                    if (FAILED(D3DXMatrixDecompose(&s, &q, &t, &m)))
                        r.Fail("key " + std::to_string(k) + " is a matrix that cannot be decomposed");
                    animation.scales.push_back({time, s});
                    animation.rotations.push_back({time, q});
                    animation.translations.push_back({time, t});
                }
                }
            }
        }
    }

    std::vector<anim::Animation> ReadAnimationSet(const Object& set, double ticksPerSecond)
    {
        std::vector<anim::Animation> animations;
        for (const Child& child : set.children)
        {
            // A reference has no object of its own and is refused here too; only inside an
            // Animation does it have a meaning.
            if (!child.object || !IsTemplate(*child.object, "Animation"))
                throw XFileError(child.line, set.Describe() + " may hold only Animation objects");
            const Object& object = *child.object;
            anim::Animation animation;
            bool named = false;
            for (const Child& part : object.children)
            {
                // Checked first, because the branches below dereference part.object. The reference
                // may come before or after the keys, so a missing name is reported only after the
                // loop.
                if (part.IsReference())
                {
                    if (named)
                        throw XFileError(part.line, object.Describe() + " names more than one frame");
                    animation.name = part.referenceName;
                    named = true;
                }
                else if (IsTemplate(*part.object, "AnimationKey"))
                    ReadKeys(*part.object, ticksPerSecond, animation);
                else if (!IsTemplate(*part.object, "AnimationOptions"))
                    throw XFileError(part.line, object.Describe() + " holds an unexpected " + part.object->Describe());
            }
            if (!named)
                throw XFileError(object.line, object.Describe() + " in " + set.Describe() + " names no frame");
            animations.push_back(std::move(animation));
        }
        return animations;
    }
}
