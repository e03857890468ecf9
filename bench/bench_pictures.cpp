// Picture import: our PNG importer beside libpng giving the same rows (8 bits, no alpha, BGR, checksums
// checked), our inflater beside zlib's uncompress on the same streams, and our JPEG importer beside
// libjpeg decoding the same file to BGR rows.
#include "render/QRVDIBResourceImage.h"
#include "render/QRVGraphicsContext.h"
#include "render/QRVInflateState.h"
#include "render/QRVJpegImport.h"
#include "render/QRVPngImport.h"
#include "resources/QRVExternalResourceIdentifier.h"
#include "resources/ResourceTestApp.h"
#include "support/pictures/JpegFiles.h"
#include "support/pictures/PictureWriters.h"

#include "platform/WinMemory.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// A photograph-like picture: smooth gradients with a little noise, so that every filter type is used.
PngPicture MakePicture(uint32_t width, uint32_t height, int colourType, bool interlaced) {
    PngPicture p;
    p.width = width;
    p.height = height;
    p.colourType = colourType;
    p.depth = 8;
    p.interlaced = interlaced;
    p.filter = colourType == 3 ? 0 : 5;
    // The fixed seed gives the same noise on every run, so file sizes and timings can be compared
    // between runs.
    std::mt19937 random(3);
    for (uint32_t y = 0; y < height; ++y) {
        std::vector<uint8_t> row;
        for (uint32_t x = 0; x < width; ++x) {
            const double fx = double(x) / width, fy = double(y) / height;
            // One noise value from -4 to 4 is shared by the three channels of a pixel. Red and
            // green stay within a byte even so, but blue starts near 0 and ends near 255, so it
            // can leave the range and needs the clamp below.
            const int noise = int(random() % 9) - 4;
            const int r = int(128 + 120 * std::sin(6 * fx + 2 * fy)) + noise;
            const int g = int(128 + 100 * std::cos(4 * fy - 3 * fx)) + noise;
            const int b = int(255 * fx * fy) + noise;
            if (colourType == 3) {
                // A palette picture stores one index per pixel: three bits of red, three of green,
                // two of blue. Red 200, green 100 and blue 255 give 192 | 12 | 3 = 207.
                row.push_back(uint8_t((std::clamp(r, 0, 255) >> 5 << 5) | (std::clamp(g, 0, 255) >> 5 << 2) |
                                      (std::clamp(b, 0, 255) >> 6)));
            } else {
                row.insert(row.end(), {uint8_t(std::clamp(r, 0, 255)), uint8_t(std::clamp(g, 0, 255)),
                                       uint8_t(std::clamp(b, 0, 255))});
            }
        }
        p.rows.push_back(row);
    }
    // Entry i undoes the packing of the indices above, so the two must change together. Entry 207
    // becomes 192, 96, 192, the colour 200, 100, 255 with its low bits dropped.
    if (colourType == 3)
        for (int i = 0; i < 256; ++i)
            p.palette.insert(p.palette.end(),
                             {uint8_t(i & 0xE0), uint8_t((i << 3) & 0xE0), uint8_t((i << 6) & 0xC0)});
    p.idatSize = 8192;
    return p;
}

// One PNG test picture in the two forms the benchmarks need: a file for the importers, which take
// a path, and the bare compressed stream for the inflaters.
struct Sample {
    const char* name;
    std::string path;
    std::vector<uint8_t> stream; // the zlib stream of its image data
    // Room for the inflated stream, filter bytes included. It sizes the output buffers and is also
    // the byte count behind the reported throughput.
    size_t rawSize = 0;
};

// The pictures are built and written on the first call and kept for the whole process. Each PNG
// benchmark calls this before its timing loop, so that work is never measured, and the list does
// not change afterwards, so references into it stay valid.
const std::vector<Sample>& Samples() {
    static const std::vector<Sample> samples = [] {
        std::vector<Sample> list;
        const struct {
            const char* name;
            uint32_t w, h;
            int type;
            bool interlaced;
        } kinds[] = {{"rgb1600x1200", 1600, 1200, 2, false},
                     {"palette800x600", 800, 600, 3, false},
                     {"interlaced800x600", 800, 600, 2, true}};
        for (const auto& k : kinds) {
            const PngPicture p = MakePicture(k.w, k.h, k.type, k.interlaced);
            Sample s;
            s.name = k.name;
            s.path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/bench_" +
                     k.name + ".png";
            WriteFileBytes(s.path, WritePng(p));
            s.stream = PngImageData(p);
            uLongf raw = 0;
            for (const auto& row : p.rows)
                raw += row.size() + 1;
            // A plain picture has one filter byte per row, counted above. An interlaced one has a
            // filter byte for each row of each of its seven passes, so up to seven more per row
            // are allowed for. At 800 x 600 the passes hold 1,125 rows, well within the 600 +
            // 4,200 bytes reserved.
            s.rawSize = raw + (k.interlaced ? k.h * 7 : 0);
            list.push_back(std::move(s));
        }
        return list;
    }();
    return samples;
}

// Zero from the importer means success. Each round gets a new global handle that the caller owns,
// so it is freed inside the loop and the release is part of the time measured.
void BM_ImportPng(benchmark::State& state) {
    const Sample& s = Samples()[size_t(state.range(0))];
    state.SetLabel(s.name);
    for (auto _ : state) {
        HGLOBAL dib{};
        if (importPngImage(s.path.c_str(), dib) != 0)
            state.SkipWithError("import failed");
        GlobalFree(dib);
    }
}

// Opening the file and creating the libpng structures happen inside the loop because
// importPngImage also starts from a path; both sides are then timed from file to finished rows.
void BM_Libpng(benchmark::State& state) {
    const Sample& s = Samples()[size_t(state.range(0))];
    state.SetLabel(s.name);
    for (auto _ : state) {
        FILE* file = std::fopen(s.path.c_str(), "rb");
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // libpng reports an error by jumping back to this point, so the jump target has to be set
        // before the first call that reads the file.
        if (setjmp(png_jmpbuf(png))) {
            state.SkipWithError("libpng failed");
            break;
        }
        png_init_io(png, file);
        png_read_info(png, info);
        // The transformations must be requested before png_read_update_info, which works out the
        // row layout they lead to; the row size asked for below is right only after that call.
        // Palette rows stay one byte per pixel, as no expansion to RGB is requested.
        png_set_strip_16(png);
        png_set_strip_alpha(png);
        png_set_bgr(png);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        const size_t rowBytes = png_get_rowbytes(png, info);
        const uint32_t height = png_get_image_height(png, info);
        // The samples have rows of 4,800, 800 and 2,400 bytes, all multiples of four, so these
        // tightly packed rows have the same stride as a DIB. Another width could need padding to
        // keep that true.
        std::vector<uint8_t> image(rowBytes * height);
        std::vector<png_bytep> rows(height);
        for (uint32_t y = 0; y < height; ++y)
            rows[y] = image.data() + (height - 1 - y) * rowBytes; // bottom-up, as a DIB holds them
        // All row pointers are handed over at once because an interlaced picture is filled in over
        // seven passes, each returning to rows already begun.
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        benchmark::DoNotOptimize(image.data());
    }
}

// The output buffer is allocated once, outside the loop, so only decompression is timed. The
// inflater is new each round and is started and given its input and output before Run, which must
// reach the end of the stream to count as success.
void BM_Inflate(benchmark::State& state) {
    const Sample& s = Samples()[size_t(state.range(0))];
    state.SetLabel(s.name);
    std::vector<uint8_t> out(s.rawSize);
    for (auto _ : state) {
        QRVInflateState inflater;
        inflater.Start();
        inflater.SetInput(s.stream.data(), uint32_t(s.stream.size()));
        inflater.SetOutput(out.data(), uint32_t(out.size()));
        if (inflater.Run() != QRVInflateState::kStreamEnd)
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.rawSize));
}

void BM_ZlibUncompress(benchmark::State& state) {
    const Sample& s = Samples()[size_t(state.range(0))];
    state.SetLabel(s.name);
    std::vector<uint8_t> out(s.rawSize);
    for (auto _ : state) {
        // uncompress reads the buffer's capacity from size and overwrites it with the length
        // produced, so it has to be set again each round.
        uLongf size = uLongf(out.size());
        if (uncompress(out.data(), &size, s.stream.data(), uLong(s.stream.size())) != Z_OK)
            state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.rawSize));
}

// A picture file of the given size and depth beside the benchmark, opened as a picture resource.
uint32_t PictureResource(ResourceTestApp& app, const char* name, int width, int height, int bits) {
    BmpPicture b;
    b.width = width;
    b.height = height;
    b.bits = uint16_t(bits);
    // BMP rows are padded to a multiple of four bytes. For 64 pixels of 24 bits this is (1536 +
    // 31) / 32 = 48 words, or 192 bytes.
    const size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
    b.pixels.resize(stride * size_t(height));
    for (size_t i = 0; i < b.pixels.size(); ++i)
        b.pixels[i] = uint8_t((i * 7) ^ (i >> 9));
    // Only the 8-bit pictures carry a colour table, with four bytes per entry in the order blue,
    // green, red, zero. Values wrap at 256: entry 100 is 100, 155, 44, 0.
    if (bits == 8)
        for (int i = 0; i < 256; ++i)
            b.colours.insert(b.colours.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), 0});
    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/" + name;
    WriteFileBytes(path, WriteBmp(b));
    return app.resourceManager->OpenExternalResource(QRVExternalResourceIdentifier(-1, path.c_str(), 2), 4, 0,
                                                     0);
}

// An 800 x 600 page of pictures drawn again: a 24-bit background stretched over it, three keyed 8-bit
// pictures and a tiled one.
void BM_RecomposePicturePage(benchmark::State& state) {
    // Declared before the pictures so that it is destroyed after them. The resource manager must
    // exist before PictureResource opens anything through it.
    ResourceTestApp app;
    app.resourceManager = std::make_unique<QRVResourceManager>();
    QRVImageLoadParams stretched;
    stretched.m_KeepAspect = 0;
    // 640 x 480 and the 800 x 600 page have the same proportions, so the background grows by 1.25
    // in both directions.
    QRVDIBResourceImage background(PictureResource(app, "bench_background.bmp", 640, 480, 24), stretched);
    QRVImageLoadParams keyed;
    keyed.m_DrawMode = kImageClipped;
    keyed.m_Transparency = kImagePaletteIndex;
    keyed.m_PaletteIndex = 0;
    // The three sprites are separate image objects over this one resource.
    const uint32_t sprite = PictureResource(app, "bench_sprite.bmp", 160, 120, 8);
    std::vector<std::unique_ptr<QRVDIBResourceImage>> sprites;
    for (int i = 0; i < 3; ++i)
        sprites.push_back(std::make_unique<QRVDIBResourceImage>(sprite, keyed));
    QRVImageLoadParams tiled;
    tiled.m_DrawMode = kImageTiled;
    QRVDIBResourceImage tile(PictureResource(app, "bench_tile.bmp", 64, 64, 24), tiled);
    // Everything is locked before the loop, so loading is not timed; the first failure stops
    // further locking and ends the benchmark with an error.
    bool locked = background.Lock() && tile.Lock();
    for (auto& s : sprites)
        locked = locked && s->Lock();
    if (!locked) {
        state.SkipWithError("pictures not loaded");
        return;
    }
    // A 24-bit DIB needs no colour table, so the header alone can stand in for a BITMAPINFO. The
    // negative height makes the rows run from the top down.
    BITMAPINFOHEADER info{};
    info.biSize = 40;
    info.biWidth = 800;
    info.biHeight = -600;
    info.biPlanes = 1;
    info.biBitCount = 24;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(HDC());
    HBITMAP page =
        CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, HANDLE(), 0);
    HGDIOBJ previous = SelectObject(dc, page);
    const QRVRect whole(0, 0, 800, 600);
    for (auto _ : state) {
        QRVGraphicsContext context(dc);
        // The background covers the whole page and so has to be drawn first. The sprite rectangles
        // are 160 x 120, the size of the picture, so they need no scaling; the 300 x 200 tiled
        // area is not a multiple of 64 either way, so tiles are cut at its edges.
        background.Draw(context, whole, whole);
        tile.Draw(context, QRVRect(480, 360, 780, 560), whole);
        for (int i = 0; i < 3; ++i)
            sprites[size_t(i)]->Draw(context, QRVRect(40 + 200 * i, 60, 200 + 200 * i, 180), whole);
        benchmark::DoNotOptimize(bits);
    }
    // A bitmap must not be deleted while it is selected into a DC, so the previous one goes back
    // first.
    SelectObject(dc, previous);
    DeleteObject(page);
    DeleteDC(dc);
}

struct JpegSample {
    const char* name;
    std::string path;
};

// A colour photograph-like picture of 1600 × 1200 and a grey one of 800 × 600, at quality 85.
const std::vector<JpegSample>& JpegSamples() {
    // Built once, before any timing, like the PNG samples. The file names share the same pattern
    // but end in .jpg, so the two sets do not overwrite each other.
    static const std::vector<JpegSample> samples = [] {
        std::vector<JpegSample> list;
        const struct {
            const char* name;
            int w, h, components;
        } kinds[] = {{"rgb1600x1200", 1600, 1200, 3}, {"grey800x600", 800, 600, 1}};
        for (const auto& k : kinds) {
            const PngPicture p = MakePicture(uint32_t(k.w), uint32_t(k.h), 2, false);
            JpegPicture j;
            j.width = k.w;
            j.height = k.h;
            j.components = k.components;
            j.quality = 85;
            // The rows are RGB triples. The colour sample copies them unchanged, while the grey
            // one weights green twice: 200, 100, 40 becomes (200 + 200 + 40) / 4 = 110. The
            // largest result is 255, so it always fits a byte.
            for (const auto& row : p.rows)
                for (size_t x = 0; x < row.size(); x += 3)
                    if (k.components == 3)
                        j.samples.insert(j.samples.end(), row.begin() + long(x), row.begin() + long(x) + 3);
                    else
                        j.samples.push_back(uint8_t((row[x] + 2 * row[x + 1] + row[x + 2]) / 4));
            JpegSample s{k.name, std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                                     "/bench_" + k.name + ".jpg"};
            WriteFileBytes(s.path, WriteJpeg(j));
            list.push_back(std::move(s));
        }
        return list;
    }();
    return samples;
}

void BM_ImportJpeg(benchmark::State& state) {
    const JpegSample& s = JpegSamples()[size_t(state.range(0))];
    state.SetLabel(s.name);
    for (auto _ : state) {
        HGLOBAL dib{};
        if (importJpegImage(s.path.c_str(), dib) != 0)
            state.SkipWithError("import failed");
        GlobalFree(dib);
    }
}

// The file read whole and decoded by libjpeg into BGR (or grey) rows.
void BM_Libjpeg(benchmark::State& state) {
    const JpegSample& s = JpegSamples()[size_t(state.range(0))];
    state.SetLabel(s.name);
    for (auto _ : state) {
        // The file is read again each round because importJpegImage is given only a path; the
        // reading belongs to both timings.
        std::vector<uint8_t> bytes;
        if (FILE* file = std::fopen(s.path.c_str(), "rb")) {
            uint8_t piece[65536];
            for (size_t n; (n = std::fread(piece, 1, sizeof piece, file)) > 0;)
                bytes.insert(bytes.end(), piece, piece + n);
            std::fclose(file);
        }
        const JpegDecoding decoded = DecodeJpegWithLibjpeg(bytes, true);
        if (!decoded.ok)
            state.SkipWithError("libjpeg failed");
        benchmark::DoNotOptimize(decoded.samples.data());
    }
}

} // namespace

BENCHMARK(BM_RecomposePicturePage)->Unit(benchmark::kMillisecond);
// The range includes both ends and its values index Samples(), so the three runs match the three
// pictures. Adding a picture means widening the range of all four PNG and inflate benchmarks.
BENCHMARK(BM_ImportPng)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libpng)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
// These values index JpegSamples(), which holds two pictures.
BENCHMARK(BM_ImportJpeg)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libjpeg)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inflate)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompress)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
