// The sound goes to the first sound player the desktop has (PipeWire's,
// PulseAudio's, ALSA's), started on its own; without one, the display's
// bell: once for done, three times for failed.
#include "app/TResultSound.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>

namespace {

// The WAV file for `Kind`, written once per process: a temporary file of a
// name of its own (created exclusively, so no other user's file or link is
// ever written through), removed when the application ends.
QString WavFile(TResultSound::TKind Kind, const QByteArray& Wav) {
    static QPointer<QTemporaryFile> Files[2];
    QPointer<QTemporaryFile>& File = Files[Kind == TResultSound::TKind::Done ? 0 : 1];
    if (File)
        return File->fileName();
    auto* Made = new QTemporaryFile(
        QDir(QDir::tempPath()).filePath(QStringLiteral("detector-setup-XXXXXX.wav")), qApp);
    if (!Made->open() || Made->write(Wav) != Wav.size() || !Made->flush()) {
        delete Made;
        return {};
    }
    File = Made;
    return File->fileName();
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
