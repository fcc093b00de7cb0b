// The Windows icon file of several sizes: every picture read back as drawn,
// the large one kept as PNG.
#include "app/IconFile.h"
#include "app/TAppImages.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

namespace {

// The little-endian number of `Bytes` bytes at `At`.
unsigned Number(const QByteArray& Data, qsizetype At, int Bytes) {
    unsigned Value = 0;
    for (int I = Bytes - 1; I >= 0; --I) {
        Value = Value << 8 | static_cast<unsigned char>(Data[At + I]);
    }
    return Value;
}

TEST(IconFile, holdsEachSizeAsDrawn) {
    const QList<int> Sizes{16, 20, 24, 32, 40, 48, 64, 256};
    QList<QImage> Pictures;
    for (const int Size : Sizes) {
        Pictures.push_back(DrawIcon(Size / 128.0));
    }
    QByteArray Bytes = IconFileBytes(Pictures);
    ASSERT_FALSE(Bytes.isEmpty());

    // The directory: an icon (type 1) of eight 32-bit pictures; only the
    // 256-pixel one (written as width 0) is PNG, the others bitmaps whose
    // header says twice the height (colours and mask).
    ASSERT_EQ(Number(Bytes, 2, 2), 1u);
    ASSERT_EQ(Number(Bytes, 4, 2), 8u);
    for (qsizetype I = 0; I < Sizes.size(); ++I) {
        SCOPED_TRACE(Sizes[I]);
        const qsizetype Entry = 6 + 16 * I;
        EXPECT_EQ(Number(Bytes, Entry, 1), static_cast<unsigned>(Sizes[I] % 256));
        EXPECT_EQ(Number(Bytes, Entry + 6, 2), 32u);
        const unsigned Offset = Number(Bytes, Entry + 12, 4);
        ASSERT_LE(Offset + Number(Bytes, Entry + 8, 4), static_cast<unsigned>(Bytes.size()));
        if (Sizes[I] == 256) {
            EXPECT_EQ(Bytes.mid(Offset, 4), QByteArray("\x89PNG"));
        } else {
            EXPECT_EQ(Number(Bytes, Offset, 4), 40u);
            EXPECT_EQ(Number(Bytes, Offset + 8, 4), 2u * static_cast<unsigned>(Sizes[I]));
        }
    }

    // Read back by Qt's own reader of icons, each picture is what was drawn,
    // transparency included.
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::ReadOnly);
    QImageReader Reader(&Buffer, "ico");
    ASSERT_EQ(Reader.imageCount(), 8) << Reader.errorString().toStdString();
    for (qsizetype I = 0; I < Sizes.size(); ++I) {
        SCOPED_TRACE(Sizes[I]);
        ASSERT_TRUE(Reader.jumpToImage(static_cast<int>(I)));
        const QImage Read = Reader.read().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(Read, Pictures[I].convertToFormat(QImage::Format_ARGB32));
    }
}

TEST(IconFile, refusesWhatAnIconCannotHold) {
    EXPECT_TRUE(IconFileBytes({QImage(300, 300, QImage::Format_ARGB32)}).isEmpty());
    EXPECT_TRUE(IconFileBytes({QImage(32, 16, QImage::Format_ARGB32)}).isEmpty());
    EXPECT_TRUE(IconFileBytes({QImage()}).isEmpty());
}

} // namespace
