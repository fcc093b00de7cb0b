// The sounds that tell an installer how a detector went without a look at
// the screen: a short rising two-note chime when it was set, a low double
// buzz when it failed or was refused. Both are drawn here as WAV data and
// played by the platform without waiting for the end.
#pragma once

#include <QByteArray>

#include <functional>

class TResultSound {
public:
    enum class TKind { Done, Failed };

    // Plays the sound of `Kind` and returns at once. When the hook is set it
    // receives the sound instead, and nothing is played.
    static void Play(TKind Kind);
    static std::function<void(TKind)> Hook;

    // The sound as a whole WAV file (16-bit mono PCM).
    static QByteArray Wav(TKind Kind);

private:
    // The platform's part: starts playing `Wav` (which stays alive for the
    // program's life) and returns at once.
    static void PlayWav(TKind Kind, const QByteArray& Wav);
};
