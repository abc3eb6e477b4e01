/*
 * Builds a tiny PNG whose header announces a huge picture, for testing how a reader deals with
 * sizes it should not allocate.
 */
#include "tests/support/TestPictures.h"

#include <QtEndian>

namespace {

quint32 Crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        // The subtraction turns the low bit into a mask: 1 gives all ones and applies the
        // polynomial, 0 leaves the shifted value alone.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray PngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    chunk += type + data;
    QByteArray crc(4, '\0');
    // The checksum covers type and data, but not the length.
    qToBigEndian<quint32>(Crc32(type + data), crc.data());
    return chunk + crc;
}

} // namespace

QByteArray DecompressionBombPng()
{
    QByteArray header(13, '\0');
    // At four bytes a pixel, 60000 by 60000 would decode to 14.4 GB.
    qToBigEndian<quint32>(60000, header.data());
    qToBigEndian<quint32>(60000, header.data() + 4);
    header[8] = 8;                                                      // bit depth
    header[9] = 6;                                                      // RGBA
    const QByteArray pixels = qCompress(QByteArray(4096, '\0')).mid(4); // the zlib stream alone
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", pixels)
           + PngChunk("IEND", {});
}
