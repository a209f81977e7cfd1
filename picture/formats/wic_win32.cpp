/*
 * Decodes any picture the system's Windows Imaging Component codecs can open into a 4-channel BGRA
 * StillPicture. decode_with_platform wraps the caller's bytes in a memory stream, opens a decoder
 * on it and takes frame 0. It checks the frame's size against the pixel limit, converts the frame
 * to 32-bit BGRA and copies it into a freshly allocated block. The EXIF orientation is read from
 * the frame's metadata afterwards. failure_of_decoder turns the codec's errors into DecodeFailure
 * values.
 */
#include "picture/formats/wic_win32.h"

#include <windows.h>
#include <wincodec.h>

#include <cstdint>

#include "picture/picture.h"
#include "win/com.h"

namespace korvane {
namespace {

// Where codecs keep the EXIF orientation tag (274): inside a JPEG-like APP1 block, in a TIFF's
// own IFD0, and under the name the property system gives it for any codec that maps it.
const wchar_t* const kOrientationQueries[] = {L"/app1/ifd/{ushort=274}", L"/ifd/{ushort=274}",
                                              L"System.Photo.Orientation"};

// Tries each query in turn; a missing tag or a value outside 1 to 8 moves on to the next one, and
// 1 (upright) is the answer when none gives a usable value.
int orientation_of(IWICBitmapFrameDecode* frame) {
  ComPtr<IWICMetadataQueryReader> reader;
  if (FAILED(frame->GetMetadataQueryReader(reader.put())) || !reader) return 1;
  for (const wchar_t* query : kOrientationQueries) {
    PropertyVariant value;
    if (FAILED(reader->GetMetadataByName(query, value.out()))) continue;
    const int64_t orientation = value.integer();
    if (orientation >= 1 && orientation <= 8) return static_cast<int>(orientation);
  }
  return 1;
}

// Used both when the decoder is opened and when pixels are copied; any code not listed counts as
// bad data.
DecodeFailure failure_of_decoder(HRESULT result) {
  switch (result) {
    case WINCODEC_ERR_COMPONENTNOTFOUND:
    case WINCODEC_ERR_UNKNOWNIMAGEFORMAT: return DecodeFailure::unrecognised;
    case E_OUTOFMEMORY: return DecodeFailure::out_of_memory;
    case WINCODEC_ERR_STREAMREAD:
    case WINCODEC_ERR_STREAMNOTAVAILABLE: return DecodeFailure::truncated;
    default: return DecodeFailure::bad_data;
  }
}

}  // namespace

std::optional<StillPicture> decode_with_platform(ByteSpan bytes, DecodeFailure* why) {
  clear_failure(why);
  if (!bytes.data || bytes.size == 0) return refuse(why, DecodeFailure::unrecognised);
  // InitializeFromMemory takes a DWORD size, so a larger span would be cut short by the cast
  // below.
  if (bytes.size > UINT32_MAX) return refuse(why, DecodeFailure::too_large);
  ComApartment apartment;
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              factory.put_void())))
    return refuse(why, DecodeFailure::unsupported);
  ComPtr<IWICStream> stream;
  // A failure either to create the stream or to point it at the bytes is reported as out of
  // memory.
  if (FAILED(factory->CreateStream(stream.put())) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data), static_cast<DWORD>(bytes.size))))
    return refuse(why, DecodeFailure::out_of_memory);
  ComPtr<IWICBitmapDecoder> decoder;
  const HRESULT opened =
      factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.put());
  if (FAILED(opened)) return refuse(why, failure_of_decoder(opened));
  ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, frame.put()))) return refuse(why, DecodeFailure::no_pixels);
  UINT width = 0, height = 0;
  if (FAILED(frame->GetSize(&width, &height)) || width == 0 || height == 0)
    return refuse(why, DecodeFailure::no_pixels);
  const uint64_t pixels = uint64_t{width} * height;
  // Checked before the converter and the pixel block are made, so an oversized frame costs no
  // allocation.
  if (pixels > kMaxPicturePixels) return refuse(why, DecodeFailure::too_large);

  ComPtr<IWICFormatConverter> converter;
  // A frame the converter cannot turn into 32-bit BGRA is refused as unsupported.
  if (FAILED(factory->CreateFormatConverter(converter.put())) ||
      FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom)))
    return refuse(why, DecodeFailure::unsupported);
  StillPicture picture;
  picture.width = static_cast<int32_t>(width);
  picture.height = static_cast<int32_t>(height);
  picture.channels = 4;
  // Below the pixel limit the block stays under 2^30 bytes, inside the UINT the call takes.
  picture.pixels = allocate_pixel_block(pixels * 4);
  if (!picture.pixels.bytes) return refuse(why, DecodeFailure::out_of_memory);
  // A null rectangle copies the whole frame, with each row width * 4 bytes and the buffer size
  // passed as the limit.
  const HRESULT copied =
      converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(picture.pixels.size), picture.pixels.bytes.get());
  if (FAILED(copied)) return refuse(why, failure_of_decoder(copied));
  picture.orientation = orientation_of(frame.get());
  return picture;
}

}  // namespace korvane
