/*
 * Builds the two result sounds as WAV data in memory. Play() gives the kind to the hook when one
 * is set; otherwise it builds both sounds on its first unhooked call and passes the one wanted to
 * the platform's PlayWav(). Wav() puts the header before the samples made from a list of notes.
 */
#include "app/TResultSound.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

std::function<void(TResultSound::TKind)> TResultSound::Hook;

namespace {

constexpr int SampleRate = 22050;

struct TNote {
    double Frequency; // Hz; 0 is silence
    int Milliseconds;
};

void AppendLE16(QByteArray& Bytes, quint16 Value) {
    char Data[2];
    qToLittleEndian(Value, Data);
    Bytes.append(Data, 2);
}

void AppendLE32(QByteArray& Bytes, quint32 Value) {
    char Data[4];
    qToLittleEndian(Value, Data);
    Bytes.append(Data, 4);
}

// The notes as 16-bit samples, each faded in and out over 5 ms so that no
// note clicks.
QByteArray Samples(const std::vector<TNote>& Notes, bool Square) {
    QByteArray Bytes;
    for (const TNote& Note : Notes) {
        // A note of 120 ms gives 2646 samples, and the fade takes 110 at each end.
        const int Count = SampleRate * Note.Milliseconds / 1000;
        const int Fade = SampleRate * 5 / 1000;
        for (int I = 0; I < Count; ++I) {
            double Value = 0;
            if (Note.Frequency > 0) {
                const double Phase = 2 * std::numbers::pi * Note.Frequency * I / SampleRate;
                Value = Square ? (std::sin(Phase) >= 0 ? 0.5 : -0.5) : 0.8 * std::sin(Phase);
                // Distance to the nearer end: 0 for the first and the last sample, which are
                // therefore silent.
                const int Edge = std::min(I, Count - 1 - I);
                if (Edge < Fade)
                    Value *= double(Edge) / Fade;
            }
            AppendLE16(Bytes, quint16(qint16(std::lround(Value * 32767))));
        }
    }
    return Bytes;
}

} // namespace

QByteArray TResultSound::Wav(TKind Kind) {
    // Done: two bright notes going up. Failed: a low, harsh note twice.
    const QByteArray Data = Kind == TKind::Done ? Samples({{880, 120}, {0, 30}, {1320, 220}}, false)
                                                : Samples({{220, 200}, {0, 80}, {220, 300}}, true);
    QByteArray Wav("RIFF");
    // Counts all that follows this field: 36 more header bytes and the samples. The done sound has
    // 16316 bytes of samples, so 16352 is written.
    AppendLE32(Wav, quint32(36 + Data.size()));
    Wav.append("WAVEfmt ");
    AppendLE32(Wav, 16);
    AppendLE16(Wav, 1); // PCM
    AppendLE16(Wav, 1); // mono
    AppendLE32(Wav, SampleRate);
    // Bytes per second, bytes per sample and bits per sample must agree with what Samples()
    // appends.
    AppendLE32(Wav, SampleRate * 2);
    AppendLE16(Wav, 2);
    AppendLE16(Wav, 16);
    Wav.append("data");
    AppendLE32(Wav, quint32(Data.size()));
    Wav.append(Data);
    return Wav;
}

void TResultSound::Play(TKind Kind) {
    if (Hook) {
        Hook(Kind);
        return;
    }
    // Static because the platform may still read the data after PlayWav() returns.
    static const QByteArray DoneWav = Wav(TKind::Done);
    static const QByteArray FailedWav = Wav(TKind::Failed);
    PlayWav(Kind, Kind == TKind::Done ? DoneWav : FailedWav);
}
