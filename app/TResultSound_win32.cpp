// Windows plays the WAV data straight from memory, in the background.
#include "app/TResultSound.h"

#include <windows.h>

#include <mmsystem.h>

void TResultSound::PlayWav(TKind Kind, const QByteArray& Wav) {
    // The data outlives the playing: it is the program's own copy.
    if (!PlaySoundA(Wav.constData(), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT))
        MessageBeep(Kind == TKind::Done ? MB_OK : MB_ICONHAND);
}
