// The sound goes to the first sound player the desktop has (PipeWire's,
// PulseAudio's, ALSA's), started on its own; without one, the display's
// bell: once for done, three times for failed.
#include "app/TResultSound.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace {

// The WAV file for `Kind` in the user's temporary folder, written once.
QString WavFile(TResultSound::TKind Kind, const QByteArray& Wav) {
    const QString Path =
        QDir(QDir::tempPath())
            .filePath(QStringLiteral("detector-setup-%1-%2.wav")
                          .arg(Kind == TResultSound::TKind::Done ? QStringLiteral("done")
                                                                 : QStringLiteral("failed"))
                          .arg(QCoreApplication::applicationPid()));
    QFile File(Path);
    if (File.exists() && File.size() == Wav.size())
        return Path;
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate) || File.write(Wav) != Wav.size())
        return {};
    return Path;
}

} // namespace

void TResultSound::PlayWav(TKind Kind, const QByteArray& Wav) {
    static const QString Player = [] {
        for (const char* Name : {"pw-play", "paplay", "aplay"}) {
            const QString Found = QStandardPaths::findExecutable(QString::fromLatin1(Name));
            if (!Found.isEmpty())
                return Found;
        }
        return QString();
    }();
    const QString File = Player.isEmpty() ? QString() : WavFile(Kind, Wav);
    if (!File.isEmpty()) {
        QStringList Arguments;
        if (Player.endsWith(QLatin1String("aplay")))
            Arguments << QStringLiteral("-q");
        if (QProcess::startDetached(Player, Arguments << File))
            return;
    }
    QApplication::beep();
    if (Kind == TKind::Failed)
        for (int I = 1; I < 3; ++I)
            QTimer::singleShot(250 * I, qApp, [] { QApplication::beep(); });
}
