/*
 * Turns page rasters into a finished document: a PDF in a folder, a PDF sent to a CUPS queue, or
 * one PNG for each page. OpenPrintOutput cleans the document name and picks the output by the
 * printer's kind; the caller then adds pages in order and ends with Finish or Discard. Pages are
 * written to temporary files, and Finish gives them their lasting names or hands them to the
 * queue. The destructors discard, so an output dropped before Finish removes its temporaries.
 */
#include "platform/backends/headless/PngWriter.h"
#include "platform/printing/PrinterInternal.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifdef QRV_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace {

// Creates each level of the path in turn. Starting at 1 skips a leading slash: "/a/b" makes "/a",
// then "/a/b".
bool MakeFolders(const std::string& folder) {
    for (size_t i = 1; i <= folder.size(); ++i) {
        if (i == folder.size() || folder[i] == '/') {
            const std::string part = folder.substr(0, i);
            if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
                return false;
        }
    }
    struct stat st {};
    // EEXIST is also reported when a plain file has the name, so the result still has to be
    // checked to be a folder.
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One PDF through cairo: each page raster painted at 72/dpi onto a sheet of the raster's size in points.
class KPdfWriter {
public:
    // PDF sizes are in points, 72 to the inch: a sheet 2550 pixels wide at 300 dpi becomes 72 *
    // 2550 / 300 = 612 points. Both resolutions must be above zero, which CreatePrinterDC checks.
    KPdfWriter(const std::string& path, const KPrinterSpec& spec) : spec_(spec) {
        surface_ = cairo_pdf_surface_create(path.c_str(), 72.0 * spec.physicalWidth / spec.dpiX,
                                            72.0 * spec.physicalHeight / spec.dpiY);
    }
    ~KPdfWriter() { Close(); }
    // Cairo reports a failed creation through the surface's status and not by a null pointer, so
    // the status is what tells whether the file could be opened.
    bool Good() const { return surface_ && cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }

    bool AddPage(const KSurface& page) {
        if (!Good())
            return false;
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, page.width, page.height);
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
            // A surface in an error state is still an object to be destroyed.
            cairo_surface_destroy(image);
            return false;
        }
        // Cairo needs a flush before its pixels are written directly and a mark_dirty afterwards;
        // otherwise it may work from stale contents.
        cairo_surface_flush(image);
        uint8_t* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        for (int32_t y = 0; y < page.height; ++y) {
            const uint8_t* src = page.Row(y);
            // Cairo chooses its own row stride, so each row is found through it and not by width *
            // 4. The three source bytes go into the low, middle and next 8 bits of a 32-bit pixel,
            // which makes the first byte blue.
            auto* dst = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int32_t x = 0; x < page.width; ++x)
                dst[x] = src[3 * x] | (uint32_t(src[3 * x + 1]) << 8) | (uint32_t(src[3 * x + 2]) << 16);
        }
        cairo_surface_mark_dirty(image);
        cairo_t* cr = cairo_create(surface_);
        // After this scale one unit is one printer pixel, so the offsets below can be given in
        // pixels. At 300 dpi an offset of 75 lands 18 points from the edge.
        cairo_scale(cr, 72.0 / spec_.dpiX, 72.0 / spec_.dpiY);
        cairo_set_source_surface(cr, image, spec_.offsetX, spec_.offsetY);
        cairo_paint(cr);
        cairo_show_page(cr);
        // Errors stay recorded in the context, so one check covers the drawing calls above. It has
        // to come before the context is destroyed.
        const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr);
        cairo_surface_destroy(image);
        return ok && Good();
    }

    bool Close() {
        if (!surface_)
            return false;
        // Finishing writes out the rest of the PDF, so write errors can first show here. The
        // status is read between finish and destroy; a second Close returns false.
        cairo_surface_finish(surface_);
        const bool ok = cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
        return ok;
    }

private:
    KPrinterSpec spec_;
    cairo_surface_t* surface_ = nullptr;
};

class KPdfOutput : public KPrintOutput {
public:
    KPdfOutput(const KPrinterSpec& spec, std::string folder, std::string document, std::string temporary)
        : spec_(spec), folder_(std::move(folder)), document_(std::move(document)),
          temporary_(std::move(temporary)), writer_(temporary_, spec) {}
    ~KPdfOutput() override { Discard(); }
    bool Good() const { return writer_.Good(); }
    bool AddPage(const KSurface& page) override { return writer_.AddPage(page); }
    // Closes the PDF, delivers it, then removes the temporary name. The order matters: the file is
    // incomplete before Close, and Deliver still needs the temporary. A hard link made by Deliver
    // keeps the contents after the unlink.
    bool Finish(std::string& file) override {
        if (temporary_.empty())
            return false;
        const bool closed = writer_.Close();
        if (closed)
            file = Deliver();
        unlink(temporary_.c_str());
        // An empty temporary_ marks the output as done, so the destructor's Discard does nothing
        // and a second Finish returns false.
        temporary_.clear();
        return closed && !file.empty();
    }
    void Discard() override {
        if (temporary_.empty())
            return;
        writer_.Close();
        unlink(temporary_.c_str());
        temporary_.clear();
    }

protected:
    // Moves the finished PDF to where it belongs; answers what the log names.
    virtual std::string Deliver() { return LinkUnderFreeName(temporary_, folder_, document_, "pdf"); }
    KPrinterSpec spec_;
    std::string folder_;
    std::string document_;
    std::string temporary_;

private:
    // Must stay declared after temporary_: members are built in declaration order, and the writer
    // opens the path held there.
    KPdfWriter writer_;
};

#ifdef QRV_HAVE_CUPS
// A PDF made in a private temporary file and handed to a CUPS queue, then removed.
class KCupsOutput : public KPdfOutput {
public:
    using KPdfOutput::KPdfOutput;

protected:
    // Sends the PDF to the queue in target, or to the default destination if target is empty. Job
    // 17 on queue "office" answers "cups:office/17"; an empty answer makes Finish fail.
    std::string Deliver() override {
        const char* queue = spec_.target.empty() ? nullptr : spec_.target.c_str();
        std::string name = spec_.target;
        if (!queue) {
            cups_dest_t* dests = nullptr;
            const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
            // The name is copied out because the destination list is freed right after.
            if (cups_dest_t* d = cupsGetDest(nullptr, nullptr, count, dests))
                name = d->name;
            cupsFreeDests(count, dests);
        }
        if (name.empty())
            return "";
        const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, name.c_str(), temporary_.c_str(), document_.c_str(),
                                       0, nullptr);
        return job > 0 ? "cups:" + name + "/" + std::to_string(job) : "";
    }
};
#endif

// One PNG a page, each written under a temporary name and given its final name when the document ends.
class KPngOutput : public KPrintOutput {
public:
    KPngOutput(std::string folder, std::string document)
        : folder_(std::move(folder)), document_(std::move(document)) {}
    ~KPngOutput() override { Discard(); }
    bool AddPage(const KSurface& page) override {
        const std::string temporary = MakeTemporaryFile(folder_, "png");
        if (temporary.empty())
            return false;
        // Recorded before the page is written, so Discard also removes a file whose writing
        // failed.
        pages_.push_back(temporary);
        return WriteSurfacePng(temporary, page, true);
    }
    // Links the pages in order and stops linking at the first failure. The caller passes file
    // empty and gets the first page's name; a document without pages returns false.
    bool Finish(std::string& file) override {
        bool ok = true;
        for (const std::string& page : pages_) {
            const std::string final = ok ? LinkUnderFreeName(page, folder_, document_, "png") : "";
            ok = ok && !final.empty();
            if (ok && file.empty())
                file = final;
        }
        // Removes just the temporary names; pages that were linked keep their contents under the
        // final ones.
        Discard();
        return ok && !file.empty();
    }
    void Discard() override {
        for (const std::string& page : pages_)
            unlink(page.c_str());
        pages_.clear();
    }

private:
    std::string folder_;
    std::string document_;
    std::vector<std::string> pages_;
};

} // namespace

// Creates an empty file with a unique name and returns its path, or an empty string on failure.
// Callers that link it later create it in the destination folder, since hard links cannot cross
// file systems.
std::string MakeTemporaryFile(const std::string& folder, const std::string& extension) {
    std::string pattern = folder + "/.qrvprint-XXXXXX." + extension;
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    // The suffix length counts the dot, so "pdf" gives 4. mkstemps writes the chosen letters into
    // the buffer, which is why a writable copy is made.
    const int fd = mkstemps(buffer.data(), static_cast<int>(extension.size()) + 1);
    if (fd < 0)
        return "";
    close(fd);
    return buffer.data();
}

std::string LinkUnderFreeName(const std::string& temporary, const std::string& folder,
                              const std::string& document, const std::string& extension) {
    for (int n = 1; n < 100000; ++n) {
        const std::string name = folder + "/" + document + " " + std::to_string(n) + "." + extension;
        // link fails if the name exists, so testing and taking the name are one step and no file
        // is overwritten. With "Report 1.pdf" present the result is "Report 2.pdf". The temporary
        // name stays for the caller to remove.
        if (link(temporary.c_str(), name.c_str()) == 0)
            return name;
        if (errno != EEXIST)
            return "";
    }
    return "";
}

std::unique_ptr<KPrintOutput> OpenPrintOutput(const KPrinterSpec& spec, const std::string& document) {
    // A document name never steers the file into another folder.
    std::string name = document.empty() ? "document" : document;
    for (char& c : name)
        if (c == '/' || c == '\\')
            c = '_';
    // Runs after the slashes are replaced, so "../a" ends as "_._a". The name has at least one
    // character here because an empty one became "document".
    if (name[0] == '.')
        name[0] = '_';
    if (spec.kind == KPrinterSpec::Kind::Png) {
        if (!MakeFolders(spec.target))
            return nullptr;
        return std::make_unique<KPngOutput>(spec.target, name);
    }
    std::string folder = spec.target;
    if (spec.kind == KPrinterSpec::Kind::Cups) {
#ifdef QRV_HAVE_CUPS
        const char* tmp = std::getenv("TMPDIR");
        // For CUPS, target names a queue and not a folder, so the PDF is made in the temporary
        // folder.
        folder = tmp && *tmp ? tmp : "/tmp";
        const std::string temporary = MakeTemporaryFile(folder, "pdf");
        if (temporary.empty())
            return nullptr;
        auto output = std::make_unique<KCupsOutput>(spec, folder, name, temporary);
        return output->Good() ? std::move(output) : nullptr;
#else
        return nullptr;
#endif
    }
    if (!MakeFolders(folder))
        return nullptr;
    const std::string temporary = MakeTemporaryFile(folder, "pdf");
    if (temporary.empty())
        return nullptr;
    auto output = std::make_unique<KPdfOutput>(spec, folder, name, temporary);
    // Returning here destroys the output, and its destructor removes the temporary file.
    if (!output->Good())
        return nullptr;
    return output;
}
