/*
 * Keeps the sound library's last error code in one process-wide variable and turns codes into
 * English text. A call that fails stores its code through FSOUND_SetLastError; the caller fetches
 * it with FSOUND_GetError, which does not clear it, and can hand it to FMOD_ErrorString.
 */
#include "platform/fmod_errors.h"

namespace
{
    int g_lastError = FMOD_ERR_NONE;

    // The error code is the index, so the order here must follow the numbering of the FMOD_ERR
    // constants.
    const char* const kTexts[] = {
        "No errors",
        "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first.",
        "This command failed because FSOUND_Init was not called",
        "Error initializing output device.",
        "The output device is already in use and cannot be reused.",
        "Playing the sound failed.",
        "Soundcard does not support the features needed for this soundsystem (16bit stereo output)",
        "Error setting cooperative level for hardware.",
        "Error creating hardware sound buffer.",
        "File not found",
        "Unknown file format",
        "Error loading file",
        "Not enough memory or resources",
        "The version number of this file format is not supported",
        "An invalid parameter was passed to this function",
        "Tried to use an EAX command on a non EAX enabled channel or output.",
        "Failed to allocate a new channel",
        "Recording is not supported on this machine",
        "Required Mediaplayer codec is not installed",
        "An error occured trying to open the specified CD device",
    };
}

int FSOUND_GetError() { return g_lastError; }

void FSOUND_SetLastError(int code) { g_lastError = code; }

const char* FMOD_ErrorString(int code)
{
    // The bound comes from the table itself: with 20 texts, 0 to 19 are looked up, while -1 or 20
    // gives the fallback.
    if (code < 0 || code >= static_cast<int>(sizeof(kTexts) / sizeof(kTexts[0])))
        return "Unknown error";
    return kTexts[code];
}
