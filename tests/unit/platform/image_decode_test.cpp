// Decoding pictures: the PNG and JPEG kinds a drawing program writes, all turned into the same
// pixels; headers that fail a load at once; pictures whose data turn out damaged only when they
// are decoded.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>  // after <cstdio>, whose FILE and size_t it uses

#include "platform/image.h"
#include "platform/image_decode.h"
#include "tests/unit/platform/kit_fixture.h"

namespace {

using kit_test::KitTest;
using kit_test::Rgba;

constexpr int kWidth = 9;  // odd sizes, so that every interlace pass has pixels to place
constexpr int kHeight = 7;

// The picture written in every kind: a colour that changes along both axes, half transparent in
// the left columns.
Rgba Expected(int x, int y) { return {x * 28, y * 36, 255 - x * 28, x < 3 ? 128 : 255}; }

struct PngKind {
  const char* name;
  int colourType;
  int bitDepth;
  int interlace;
};

// Writes the picture as that kind of PNG with libpng itself (the kit's own writer makes only
// 8-bit RGB and RGBA). Grey kinds store the red channel; kinds without alpha drop it; a palette
// holds each pixel's colour, with its alpha in the transparency chunk.
void WritePng(const std::string& path, const PngKind& kind) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, kWidth, kHeight, kind.bitDepth, kind.colourType, kind.interlace,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const bool palette = kind.colourType == PNG_COLOR_TYPE_PALETTE;
  std::vector<png_color> colours;
  std::vector<png_byte> alphas;
  if (palette) {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const Rgba c = Expected(x, y);
        colours.push_back(
            {static_cast<png_byte>(c.r), static_cast<png_byte>(c.g), static_cast<png_byte>(c.b)});
        alphas.push_back(static_cast<png_byte>(c.a));
      }
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
  }
  png_write_info(png, info);
  const int channels = png_get_channels(png, info);
  const int bytesPerSample = kind.bitDepth / 8;
  std::vector<std::vector<png_byte>> rows(kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Rgba c = Expected(x, y);
      std::vector<int> samples;
      if (palette) samples = {y * kWidth + x};
      else if (channels <= 2) samples = {c.r, c.a};
      else samples = {c.r, c.g, c.b, c.a};
      samples.resize(channels);
      for (int sample : samples)
        for (int b = 0; b < bytesPerSample; ++b) rows[y].push_back(static_cast<png_byte>(sample));
    }
  }
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  ASSERT_EQ(std::fclose(file), 0);
}

struct JpegKind {
  const char* name;
  J_COLOR_SPACE space;
  bool progressive;
};

void WriteFlatJpeg(const std::string& path, const JpegKind& kind, Rgba colour) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = 32;
  info.image_height = 24;
  // Four inks are written as Adobe's files hold them, inverted: with no black, the stored inks
  // are the red, green and blue themselves.
  const bool inks = kind.space == JCS_CMYK || kind.space == JCS_YCCK;
  info.input_components = kind.space == JCS_GRAYSCALE ? 1 : inks ? 4 : 3;
  info.in_color_space = inks ? JCS_CMYK : kind.space;
  jpeg_set_defaults(&info);
  if (inks) jpeg_set_colorspace(&info, kind.space);
  jpeg_set_quality(&info, 95, TRUE);
  if (kind.progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row;
  for (unsigned x = 0; x < info.image_width; ++x) {
    row.push_back(static_cast<JSAMPLE>(colour.r));
    if (info.input_components >= 3) {
      row.push_back(static_cast<JSAMPLE>(colour.g));
      row.push_back(static_cast<JSAMPLE>(colour.b));
    }
    if (info.input_components == 4) row.push_back(255);
  }
  while (info.next_scanline < info.image_height) {
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  ASSERT_EQ(std::fclose(file), 0);
}

class ImageDecodeTest : public KitTest {
 protected:
  // The image's pixels as it holds them, alpha included: copied unblended into a render target
  // and read back.
  kit_test::Surface PixelsOf(KitHandle image) {
    int width = 0, height = 0;
    EXPECT_EQ(QueryImageSize(image, &width, &height), 0);
    SDL_Texture* texture = kit::ImageTexture(image);
    if (texture == nullptr) return nullptr;
    SDL_Renderer* renderer = kit::Renderer();
    SDL_Texture* target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                            SDL_TEXTUREACCESS_TARGET, width, height);
    SDL_Texture* previous = SDL_GetRenderTarget(renderer);
    SDL_SetRenderTarget(renderer, target);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    kit_test::Surface pixels = kit_test::NewSurface(width, height);
    SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels->pixels,
                         pixels->pitch);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetRenderTarget(renderer, previous);
    SDL_DestroyTexture(target);
    return pixels;
  }

  void WriteBytes(const std::string& name, const std::vector<unsigned char>& bytes) {
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  }
};

TEST_F(ImageDecodeTest, EveryPngKindGivesTheSamePixels) {
  const PngKind kinds[] = {
      {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_NONE},
      {"rgb8", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE},
      {"grey8", PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE},
      {"greyalpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE},
      {"palette", PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE},
      {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, PNG_INTERLACE_NONE},
      {"rgba8interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_ADAM7},
  };
  for (const PngKind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const std::string name = std::string(kind.name) + ".png";
    WritePng(Path(name), kind);
    const KitHandle image = OpenImage(("./" + name).c_str());
    ASSERT_GT(image, 0);
    const kit_test::Surface pixels = PixelsOf(image);
    ASSERT_NE(pixels, nullptr);
    const bool grey =
        kind.colourType == PNG_COLOR_TYPE_GRAY || kind.colourType == PNG_COLOR_TYPE_GRAY_ALPHA;
    const bool alpha =
        (kind.colourType & PNG_COLOR_MASK_ALPHA) != 0 || kind.colourType == PNG_COLOR_TYPE_PALETTE;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Rgba want = Expected(x, y);
        const Rgba got = kit_test::PixelAt(pixels.get(), x, y);
        ASSERT_EQ(got.r, want.r) << x << "," << y;
        ASSERT_EQ(got.g, grey ? want.r : want.g) << x << "," << y;
        ASSERT_EQ(got.b, grey ? want.r : want.b) << x << "," << y;
        ASSERT_EQ(got.a, alpha ? want.a : 255) << x << "," << y;
      }
    }
  }
}

TEST_F(ImageDecodeTest, EveryJpegKindGivesTheSamePixels) {
  const JpegKind kinds[] = {
      {"baseline", JCS_RGB, false}, {"progressive", JCS_RGB, true}, {"grey", JCS_GRAYSCALE, false},
      {"cmyk", JCS_CMYK, false},    {"ycck", JCS_YCCK, false},
  };
  for (const JpegKind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const Rgba colour = kind.space == JCS_GRAYSCALE ? Rgba{90, 90, 90} : Rgba{200, 40, 120};
    const std::string name = std::string(kind.name) + ".jpg";
    WriteFlatJpeg(Path(name), kind, colour);
    const KitHandle image = OpenImage(("./" + name).c_str());
    ASSERT_GT(image, 0);
    int width = 0, height = 0;
    ASSERT_EQ(QueryImageSize(image, &width, &height), 0);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 24);
    const kit_test::Surface pixels = PixelsOf(image);
    ASSERT_NE(pixels, nullptr);
    EXPECT_COLOUR_NEAR(kit_test::PixelAt(pixels.get(), 16, 12), colour, 4);
    EXPECT_EQ(kit_test::PixelAt(pixels.get(), 16, 12).a, 255);
  }
}

void PutBigEndian(std::vector<unsigned char>& bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    bytes.push_back(static_cast<unsigned char>(value >> shift));
}

// A PNG chunk with its length and a correct check sum, so that only its content is at fault.
void PutChunk(std::vector<unsigned char>& bytes, const char* type,
              const std::vector<unsigned char>& content) {
  PutBigEndian(bytes, static_cast<std::uint32_t>(content.size()));
  const std::size_t start = bytes.size();
  bytes.insert(bytes.end(), type, type + 4);
  bytes.insert(bytes.end(), content.begin(), content.end());
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = start; i < bytes.size(); ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  PutBigEndian(bytes, ~crc);
}

// The signature and the header chunk of an 8-bit RGBA PNG of the given size.
std::vector<unsigned char> PngHead(std::uint32_t width, std::uint32_t height) {
  std::vector<unsigned char> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> header;
  PutBigEndian(header, width);
  PutBigEndian(header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});
  PutChunk(bytes, "IHDR", header);
  return bytes;
}

// A JPEG start and a frame header of the given size, followed by the given bytes.
std::vector<unsigned char> JpegHead(int width, int height, std::vector<unsigned char> rest) {
  std::vector<unsigned char> bytes = {0xFF,
                                      0xD8,
                                      0xFF,
                                      0xC0,
                                      0,
                                      11,
                                      8,
                                      static_cast<unsigned char>(height >> 8),
                                      static_cast<unsigned char>(height),
                                      static_cast<unsigned char>(width >> 8),
                                      static_cast<unsigned char>(width),
                                      1,
                                      1,
                                      0x11,
                                      0};
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}

TEST_F(ImageDecodeTest, WhatTheHeaderShowsFailsTheLoadAtOnce) {
  const struct {
    const char* name;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"zero-width.png", PngHead(0, 10)},
      {"too-wide.png", PngHead(16385, 10)},
      {"cut-header.png",
       {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 10}},
      {"jpeg-no-frame.jpg", {0xFF, 0xD8, 0xFF, 0xD9}},
      {"jpeg-scan-first.jpg", {0xFF, 0xD8, 0xFF, 0xDA, 0, 2, 0xFF, 0xD9}},
      {"jpeg-long-segment.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0x7F, 0xFF, 0, 0}},
      {"jpeg-zero-height.jpg", JpegHead(10, 0, {0xFF, 0xD9})},
      {"gif.png", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(c.name, c.bytes);
    EXPECT_EQ(OpenImage((std::string("./") + c.name).c_str()), -1);
  }
}

std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::size_t ChunkLength(const std::vector<unsigned char>& png, std::size_t at) {
  std::size_t length = 0;
  for (int i = 0; i < 4; ++i) length = length << 8 | png[at + i];
  return length;
}

// Where the chunk of that type begins (its length field) in a PNG; the chunk must be there.
std::size_t ChunkAt(const std::vector<unsigned char>& png, const char* type) {
  for (std::size_t at = 8; at + 8 <= png.size(); at += 12 + ChunkLength(png, at))
    if (std::memcmp(&png[at + 4], type, 4) == 0) return at;
  ADD_FAILURE() << "no " << type << " chunk";
  return 0;
}

// Damage past the header shows only when the pixels are decoded: the load answers a handle with
// the header's size, but asking for the decode answers -1, and the image draws nothing and cannot
// be cut or blurred.
TEST_F(ImageDecodeTest, DamagedPixelsFailTheDecodeAndDrawNothing) {
  WritePng(Path("whole.png"), {"rgba8", PNG_COLOR_TYPE_RGBA, 8, PNG_INTERLACE_NONE});
  WriteFlatJpeg(Path("whole.jpg"), {"colour", JCS_YCbCr, false}, {200, 100, 50});
  const std::vector<unsigned char> png = ReadBytes(Path("whole.png"));
  const std::vector<unsigned char> jpeg = ReadBytes(Path("whole.jpg"));

  const std::size_t data = ChunkAt(png, "IDAT");
  const auto atData = png.begin() + static_cast<std::ptrdiff_t>(data);
  const std::vector<unsigned char> cutPng(png.begin(), atData + 12);
  std::vector<unsigned char> badCrc = png;
  badCrc[data + 8 + ChunkLength(png, data)] ^= 0x55;
  std::vector<unsigned char> badDeflate = PngHead(kWidth, kHeight);
  PutChunk(badDeflate, "IDAT", {0x78, 0x9C, 1, 2, 3, 4, 5, 6, 7, 8});
  PutChunk(badDeflate, "IEND", {});
  // No such colour type, under a checksum that matches it.
  std::vector<unsigned char> badColourType(png.begin(), png.begin() + 8);
  std::vector<unsigned char> header(png.begin() + 16, png.begin() + 29);
  header[9] = 7;
  PutChunk(badColourType, "IHDR", header);
  badColourType.insert(badColourType.end(), atData, png.end());
  std::vector<unsigned char> wrongComponents = jpeg;
  for (std::size_t at = 2; at + 10 < jpeg.size(); ++at)
    if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xC0) {
      wrongComponents[at + 9] = 1;  // three components follow, as the segment's length says
      break;
    }

  const struct {
    const char* name;
    std::vector<unsigned char> bytes;
    int width, height;
  } cases[] = {
      {"cut.png", cutPng, kWidth, kHeight},
      {"bad-crc.png", badCrc, kWidth, kHeight},
      {"bad-deflate.png", badDeflate, kWidth, kHeight},
      {"bad-colour-type.png", badColourType, kWidth, kHeight},
      {"wrong-components.jpg", wrongComponents, 32, 24},
      {"no-scan.jpg", JpegHead(kWidth, kHeight, {0xFF, 0xD9}), kWidth, kHeight},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(c.name, c.bytes);
    const KitHandle image = OpenImage((std::string("./") + c.name).c_str());
    ASSERT_GT(image, 0);
    int width = 0, height = 0;
    ASSERT_EQ(QueryImageSize(image, &width, &height), 0);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(AwaitImageDecode(image), -1);
    Fill({0, 0, 255});
    EXPECT_EQ(BlitImage(0, 0, image, 1), -1);
    EXPECT_COLOUR_NEAR(kit_test::PixelAt(Frame().get(), 5, 5), (Rgba{0, 0, 255}), 0);
    EXPECT_EQ(CutSubImage(0, 0, 5, 5, image), -1);
    EXPECT_EQ(FilterImageInto(image, image, 1, 16, 100), -1);
    EXPECT_EQ(ReleaseHandle(image), 0);
  }
}

// Whole pictures, render images and cells of a split load decode; a bad handle does not.
TEST_F(ImageDecodeTest, WholePicturesAndMadeImagesPassTheDecodeCheck) {
  WritePng(Path("whole.png"), {"rgba8", PNG_COLOR_TYPE_RGBA, 8, PNG_INTERLACE_NONE});
  WriteFlatJpeg(Path("whole.jpg"), {"colour", JCS_YCbCr, false}, {200, 100, 50});
  EXPECT_EQ(AwaitImageDecode(OpenImage("./whole.png")), 0);
  EXPECT_EQ(AwaitImageDecode(OpenImage("./whole.jpg")), 0);
  EXPECT_EQ(AwaitImageDecode(CreateRenderImage(8, 8, 1)), 0);
  KitHandle cells[2] = {};
  ASSERT_EQ(OpenSplitImage("./whole.png", 2, 2, 1, 4, kHeight, cells), 0);
  EXPECT_EQ(AwaitImageDecode(cells[0]), 0);
  EXPECT_EQ(AwaitImageDecode(cells[1]), 0);
  EXPECT_EQ(AwaitImageDecode(-1), -1);
  EXPECT_EQ(AwaitImageDecode(12345), -1);
}

}  // namespace

// A picture that no worker has begun is decoded where it is needed, into pixels the caller holds
// (a texture's own): the same pixels as any decode, a damaged one failing, and a job already
// done or taken left alone.
TEST_F(ImageDecodeTest, APictureDecodedWhereItIsNeededFillsTheCallersPixels) {
  WritePng(Path("here.png"), {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_NONE});
  const std::vector<unsigned char> png = ReadBytes(Path("here.png"));
  const auto queued = [](const std::vector<unsigned char>& bytes) {
    auto job = std::make_shared<kit::DecodeJob>();
    EXPECT_TRUE(kit::ReadImageHeader(bytes, &job->header));
    job->bytes = bytes;
    return job;  // the pool's workers never see it
  };
  kit::AbandonDecode(*kit::StartDecode(png, {kit::ImageKind::Png, kWidth, kHeight}));  // a pool

  const std::shared_ptr<kit::DecodeJob> job = queued(png);
  ASSERT_TRUE(kit::NotBegun(*job));
  const kit_test::Surface pixels = kit_test::NewSurface(kWidth, kHeight);
  ASSERT_EQ(kit::DecodeHere(*job, pixels.get()), kit::DecodedHere::Decoded);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      EXPECT_COLOUR_NEAR(kit_test::PixelAt(pixels.get(), x, y), Expected(x, y), 0);
  EXPECT_FALSE(job->opaque);
  EXPECT_EQ(job->pixels, nullptr);
  EXPECT_FALSE(kit::NotBegun(*job));

  SDL_FillRect(pixels.get(), nullptr, 0xFF0000FFu);
  EXPECT_EQ(kit::DecodeHere(*job, pixels.get()), kit::DecodedHere::NotQueued);
  EXPECT_EQ(kit_test::PixelAt(pixels.get(), 4, 4).b, 255);  // untouched

  std::vector<unsigned char> cut(png.begin(), png.begin() + static_cast<long>(png.size()) - 20);
  EXPECT_EQ(kit::DecodeHere(*queued(cut), pixels.get()), kit::DecodedHere::Failed);
}
