#pragma once
// TGA images: colour-mapped, true-colour and grey, raw or run-length encoded,
// read into any image format (optionally with mipmaps) and written as
// RGBA8888, RGB888 or I8. Files go through the engine's base file system,
// which must be bound first. The readers answer false without a message; a
// file that ends early reads its missing bytes as zeros (black pixels), except
// run-length data, which is refused when a packet lies past the end.
#include <cstdint>

#include "brodel1/interface/interface.h"
#include "client/image/imageformat.h"

class CByteBuffer;
template <class T> class CUtlMemory;

bool BindTgaReaderFileSystem(InterfaceFactoryFn factory);
bool BindTgaWriterFileSystem(InterfaceFactoryFn factory);

// Size and native layout of a file, from its header; the gamma is 2.2.
bool ReadTgaInfo(const char* fileName, int* width, int* height, ImageFormat* format, float* sourceGamma);

// Decodes an image into `destination` in `format` (with its whole mipmap
// chain when asked). The destination holds ImageByteSize(maxWidth, maxHeight,
// format, withMipmaps) bytes; a larger image fails and writes nothing.
bool ReadTgaFile(uint8_t* destination, const char* fileName, int maxWidth, int maxHeight, ImageFormat format,
				 float destinationGamma, bool withMipmaps);
// Reads from the buffer's get position; on success the position moves past the image.
bool ReadTgaFromBuffer(uint8_t* destination, CByteBuffer& buffer, int maxWidth, int maxHeight, ImageFormat format,
					   float destinationGamma, bool withMipmaps);

// Decodes to top-down RGBA8888 at the start of `pixels`, which grows to
// width x height x 4 bytes when it is smaller (a lent block that is too small
// fails). Images of more than 16 M pixels (4096 x 4096) are refused.
bool ReadTgaPixels(CByteBuffer& buffer, CUtlMemory<uint8_t>& pixels, int* width, int* height);
bool ReadTgaPixels(const char* fileName, CUtlMemory<uint8_t>& pixels, int* width, int* height);

// Source and destination formats must be equal: RGBA8888, RGB888 or I8. False
// when the buffer cannot take the whole file (nothing is put then).
bool WriteTgaToBuffer(const uint8_t* pixels, CByteBuffer& buffer, int width, int height, ImageFormat sourceFormat,
					  ImageFormat destinationFormat);
// False when the file cannot be opened or not every byte is written.
bool WriteTgaFile(const uint8_t* pixels, const char* fileName, int width, int height, ImageFormat sourceFormat,
				  ImageFormat destinationFormat);

void PutLittleEndianShort(uint16_t value, CByteBuffer& buffer);

// Reads `width` RGBA pixels (4 bytes each) from the buffer and writes one row
// in `target`. False, with nothing written, for a format it does not produce or
// when the buffer holds less than the row.
bool ReadTgaStreamRow(CByteBuffer& buffer, uint8_t* destination, int width, ImageFormat target);
