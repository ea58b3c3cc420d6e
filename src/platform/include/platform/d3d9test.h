// Test controls of the Direct3D 9 layer: the recording backend (no GL, no display), its adapter,
// the log of device calls, and the hooks that make a device lost or a reset fail.
#pragma once

#include "platform/d3d9.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#pragma GCC visibility push(default)

// The adapter the recording backend reports.
struct D3D9TestAdapter
{
    std::vector<D3DDISPLAYMODE> modes;              // every format mixed; enumerated per format in this order
    D3DCAPS9 caps;                                  // what GetDeviceCaps reports
    std::vector<std::pair<D3DFORMAT, DWORD>> fullscreenLevels;  // non-maskable quality levels per format
    std::vector<std::pair<D3DFORMAT, DWORD>> windowedLevels;    // (a format not listed has 0)
    std::set<D3DFORMAT> rejectedDisplayFormats;     // CheckDeviceType, CheckDeviceFormat fail for these
    D3DDISPLAYMODE desktop;
};

// Recording on: Direct3DCreate9 makes objects of the recording backend. Off (the default): GL.
void D3D9TestUseRecording(bool on);
bool D3D9TestIsRecording();
// The adapter of the recording backend, set back to its defaults by D3D9TestResetAdapter: modes
// 640x480, 800x600, 1024x768 at 60 Hz in R5G6B5 and X8R8G8B8, 4 levels everywhere, and caps like
// the GL backend's.
D3D9TestAdapter& D3D9TestGetAdapter();
void D3D9TestResetAdapter();

// The calls made on a device (recording backend only), one text each: the method name and its
// arguments, e.g. "SetRenderState(22, 1)", "Reset(800x600)", "Present".
const std::vector<std::string>& D3D9TestCalls(IDirect3DDevice9* device);
void D3D9TestClearCalls(IDirect3DDevice9* device);
// The vertex bytes of each DrawPrimitiveUP that drew (recording backend only), cleared with the calls.
const std::vector<std::vector<uint8_t>>& D3D9TestUserVertices(IDirect3DDevice9* device);

// Loses the device (both backends): Present reports D3DERR_DEVICELOST, TestCooperativeLevel
// reports D3DERR_DEVICENOTRESET until a successful Reset. With resettable false it reports
// D3DERR_DEVICELOST until D3D9TestLoseDevice is called again with true.
void D3D9TestLoseDevice(IDirect3DDevice9* device, bool resettable = true);
// The next count resets fail with D3DERR_INVALIDCALL (and leave the device lost).
void D3D9TestFailResets(IDirect3DDevice9* device, int count);
// The next count device creations fail with D3DERR_NOTAVAILABLE.
void D3D9TestFailCreations(int count);
// Live resources of the default pool (a reset fails while there are any).
int D3D9TestDefaultPoolResources(IDirect3DDevice9* device);
// GL backend only: on (the default), a draw sets again only the groups of GL state whose inputs
// changed since they were last set; off, every draw sets all of them. The counts are the groups
// set and the groups left as they were, over the device's life.
void D3D9TestTrackStateChanges(IDirect3DDevice9* device, bool on);
void D3D9TestStateGroupCounts(IDirect3DDevice9* device, uint64_t* applied, uint64_t* skipped);
// Whether the GL backend takes a renderer of this GL_RENDERER name for one on the CPU, which
// offers no multisampling.
bool D3D9TestSoftwareRasteriser(const char* rendererName);
// GL backend only: how many draws go to GL before it is flushed in the middle of a frame (0: only
// at Present; a renderer on the CPU starts by a few, hardware by 0), set to draws unless that is
// negative; returns what it was. The flushes between draws over the device's life.
int D3D9TestDrawsPerFlush(IDirect3DDevice9* device, int draws);
uint64_t D3D9TestMidFrameFlushes(IDirect3DDevice9* device);
// GL backend only: whether the back buffer is the window's own buffer (no copy at Present).
bool D3D9TestBackBufferInWindow(IDirect3DDevice9* device);
// The ramp the device applies (set by SetGammaRamp) and whether the backend applies it itself.
bool D3D9TestGammaInBackend(IDirect3DDevice9* device);
// GL backend only: on (the default), a ramp the backend applies itself is applied over the
// window's own buffer where GL lets a pass read the pixel it writes; off, never (the back buffer
// is then one of the device's own). Takes effect at the next Reset. True when GL offers it.
bool D3D9TestAllowRampInPlace(IDirect3DDevice9* device, bool on);

#pragma GCC visibility pop
