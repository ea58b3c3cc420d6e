// The sound library's error codes, its last error and their texts.
#pragma once

#pragma GCC visibility push(default)

// Numbers the sound library's errors upward from FMOD_ERR_NONE = 0, so FMOD_ERR_FILE_NOTFOUND is
// 9; inserting an entry shifts those after it, and FSOUND_GetError and FMOD_ErrorString exchange
// them as plain ints.
enum FMOD_ERRORS
{
    FMOD_ERR_NONE,
    FMOD_ERR_BUSY,
    FMOD_ERR_UNINITIALIZED,
    FMOD_ERR_INIT,
    FMOD_ERR_ALLOCATED,
    FMOD_ERR_PLAY,
    FMOD_ERR_OUTPUT_FORMAT,
    FMOD_ERR_COOPERATIVELEVEL,
    FMOD_ERR_CREATEBUFFER,
    FMOD_ERR_FILE_NOTFOUND,
    FMOD_ERR_FILE_FORMAT,
    FMOD_ERR_FILE_BAD,
    FMOD_ERR_MEMORY,
    FMOD_ERR_VERSION,
    FMOD_ERR_INVALID_PARAM,
    FMOD_ERR_NO_EAX,
    FMOD_ERR_CHANNEL_ALLOC,
    FMOD_ERR_RECORD,
    FMOD_ERR_MEDIAPLAYER,
    FMOD_ERR_CDDEVICE,
};

int FSOUND_GetError();
const char* FMOD_ErrorString(int code);

#pragma GCC visibility pop
