// Inside the Direct3D 9 layer: what the GL backend tells whatever records the frames it draws, at
// the few places it records. This one records nothing; the frame capture (GLFrameCapture.h)
// takes its place when the environment asks for it.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <memory>

namespace d3d9
{
    // A draw as GL is about to be sent it.
    struct GLDrawRecord
    {
        GLenum mode;
        GLsizei count;            // vertices, or indices when indexed
        const void* indices;      // where the indices are (an offset when a buffer is bound)
        GLenum indexType;         // 0 for a draw without indices
        GLsizei clientVertices;   // how many vertices of a client-memory array the draw reads
        int textureUnits;         // the units the draw may sample
    };

    class GLFrameRecorder
    {
    public:
        // The frame capture when the environment asks for one; else this, which records nothing.
        static std::unique_ptr<GLFrameRecorder> FromEnvironment();
        virtual ~GLFrameRecorder() = default;

        // After a clear of the back buffer.
        virtual void Cleared(GLbitfield) {}
        // Just before a draw, with GL set up for it.
        virtual void Drawing(const GLDrawRecord&) {}
        // After a flush between draws.
        virtual void Flushed() {}
        // At each Present, with the back buffer bound for reading. ramp: the 256 RGBA entries the
        // frame is shown through, null when it is shown as drawn.
        virtual void Presenting(int /*width*/, int /*height*/, const uint8_t* /*ramp*/) {}
    };
}
