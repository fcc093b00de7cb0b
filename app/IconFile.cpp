#include "app/IconFile.h"

#include <QBuffer>
#include <QDataStream>

namespace {

constexpr int PngFrom = 256; // pictures this wide are kept as PNG

// The picture as the icon format keeps a bitmap: a BITMAPINFOHEADER of
// twice its height (the colours and the mask), the colours bottom-up in
// BGRA order, then the mask, one bit a pixel, set where it is transparent,
// each row padded to four bytes.
QByteArray BitmapEntry(const QImage& Picture) {
    const QImage Argb = Picture.convertToFormat(QImage::Format_ARGB32);
    const int Width = Argb.width();
    const int Height = Argb.height();
    const int MaskRow = ((Width + 31) / 32) * 4;
    QByteArray Bytes;
    QDataStream Out(&Bytes, QIODevice::WriteOnly);
    Out.setByteOrder(QDataStream::LittleEndian);
    Out << quint32(40) << qint32(Width) << qint32(2 * Height) << quint16(1) << quint16(32)
        << quint32(0) << quint32(Width * Height * 4 + MaskRow * Height) << qint32(0) << qint32(0)
        << quint32(0) << quint32(0);
    for (int Y = Height - 1; Y >= 0; --Y) {
        const auto* Row = reinterpret_cast<const QRgb*>(Argb.constScanLine(Y));
        for (int X = 0; X < Width; ++X) {
            Out << quint8(qBlue(Row[X])) << quint8(qGreen(Row[X])) << quint8(qRed(Row[X]))
                << quint8(qAlpha(Row[X]));
        }
    }
    for (int Y = Height - 1; Y >= 0; --Y) {
        const auto* Row = reinterpret_cast<const QRgb*>(Argb.constScanLine(Y));
        QByteArray Mask(MaskRow, '\0');
        for (int X = 0; X < Width; ++X) {
            if (qAlpha(Row[X]) == 0) {
                Mask[X / 8] = static_cast<char>(Mask[X / 8] | (0x80 >> (X % 8)));
            }
        }
        Out.writeRawData(Mask.constData(), static_cast<int>(Mask.size()));
    }
    return Bytes;
}

QByteArray PngEntry(const QImage& Picture) {
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    if (!Picture.convertToFormat(QImage::Format_ARGB32).save(&Buffer, "PNG")) {
        return {};
    }
    return Bytes;
}

} // namespace

QByteArray IconFileBytes(const QList<QImage>& Pictures) {
    QList<QByteArray> Entries;
    for (const QImage& Picture : Pictures) {
        if (Picture.isNull() || Picture.width() != Picture.height() || Picture.width() > 256) {
            return {};
        }
        Entries.push_back(Picture.width() >= PngFrom ? PngEntry(Picture) : BitmapEntry(Picture));
        if (Entries.back().isEmpty()) {
            return {};
        }
    }
    QByteArray Bytes;
    QDataStream Out(&Bytes, QIODevice::WriteOnly);
    Out.setByteOrder(QDataStream::LittleEndian);
    // ICONDIR, then one ICONDIRENTRY a picture (a width of 256 is written 0).
    const auto Count = static_cast<quint16>(Pictures.size());
    Out << quint16(0) << quint16(1) << Count;
    quint32 Offset = 6 + 16 * quint32(Count);
    for (qsizetype I = 0; I < Pictures.size(); ++I) {
        const auto Side = static_cast<quint8>(Pictures[I].width() & 0xff);
        const auto Size = static_cast<quint32>(Entries[I].size());
        Out << Side << Side << quint8(0) << quint8(0) << quint16(1) << quint16(32) << Size
            << Offset;
        Offset += Size;
    }
    for (const QByteArray& Entry : Entries) {
        Out.writeRawData(Entry.constData(), static_cast<int>(Entry.size()));
    }
    return Bytes;
}
