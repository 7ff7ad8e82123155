// tondra-run --spectrogram: the PNG file holds the picture the core draws of
// the whole signal (the signal window's picture at the same size), a tone's
// band lies on its frequency, and what cannot be drawn is refused.
#include "script/Session.h"
#include "signal/Block.h"
#include "signal/Spectrogram.h"
#include "tests/support/FreshRun.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <png.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The script gives 88200 samples at 44100 Hz, so two seconds: a steady 1000 Hz tone of amplitude
// 0.5 and a weaker sweep. The sweep's phase 2*Pi*(500+2000*x)*x has the momentary frequency
// 500+4000*x, rising from 500 Hz to 8500 Hz. The second signal, c, is turned into a spectrum so
// that Refusals has one to ask for.
const char* const kScript = "!create(s; 88200; 1/44100)\n"
                            "!Formula(s; 0.5*sin(2*Pi*1000*x) + 0.25*sin(2*Pi*(500+2000*x)*x))\n"
                            "!create(c; 1024; 1/44100)\n"
                            "!FFT(c)\n";

// The arguments pass through the shell unquoted, and both output streams are dropped, so a test
// learns only the exit status. -1 stands for a run that did not exit normally and equals none of
// the expected statuses.
int RunTondra(const std::string& args) {
    const std::string command =
        std::string(TONDRA_BIN_DIR) + "/tondra-run " + args + " >/dev/null 2>&1";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

struct TRead {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// A file that cannot be opened or decoded yields a width and height of 0, which the caller's size
// checks then catch before any pixels are compared.
TRead ReadPng(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    TRead read;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return read;
    // Four bytes per pixel in the order B, G, R, A, so that one pixel fills one 32-bit element and
    // the vector compares directly with the core's picture.
    image.format = PNG_FORMAT_BGRA;
    read.width = static_cast<int>(image.width);
    read.height = static_cast<int>(image.height);
    read.pixels.resize(static_cast<std::size_t>(read.width) * read.height);
    // A row stride of 0 means rows packed without padding, which matches the vector's width *
    // height elements.
    if (png_image_finish_read(&image, nullptr, read.pixels.data(), 0, nullptr) == 0)
        return {};
    return read;
}

TEST(SpectrogramExport, ThePictureOfTheCoreAtTheSizeAsked) {
    const TTestFolder folder("cli_spectrogram");
    const fs::path script = folder.Path() / "tone.tnd";
    WriteFile(script, kScript);
    TSession session;
    std::string output;
    ASSERT_TRUE(RunFresh(session, kScript, output)) << output;
    // The reference points into the session, which therefore has to outlive the loop below.
    const Block& s = *session.DataManager.FindBlock("s");

    struct Case {
        const char* size;
        int width;
        int height;
        int window;
    };
    for (const Case c : {Case{"", 1600, 600, 2048}, Case{":300x200", 300, 200, 2048},
                         Case{":1000x500", 1000, 500, 512}}) {
        SCOPED_TRACE(c.size);
        const fs::path png = folder.Path() / "s.png";
        ASSERT_EQ(RunTondra("--spectrogram-window " + std::to_string(c.window) +
                            " --spectrogram s=" + png.string() + c.size + " " + script.string()),
                  0);
        const TRead read = ReadPng(png);
        ASSERT_EQ(read.width, c.width);
        ASSERT_EQ(read.height, c.height);
        TSpectrogramRequest request{};
        request.samples = s.Data();
        request.count = s.GetSize();
        request.interval = s.Interval();
        request.window = c.window;
        request.first = 0;
        // The range is in sample positions and includes its end: 88199 for 88200 samples.
        request.last = static_cast<double>(s.GetSize() - 1);
        request.width = c.width;
        request.height = c.height;
        request.axis = {0, 22050, false};
        const TSpectrogramPicture picture = DrawSpectrogram(request, nullptr);
        ASSERT_EQ(read.pixels, picture.pixels);
        // The tone's band: its row is the brightest of a middle column.
        const int band = static_cast<int>(RowPosition(request.axis, 1000, c.height));
        // The middle column lies near 1 s, where the sweep is at about 4500 Hz. It crosses the
        // tone at 0.125 s, so here it adds nothing to the tone's row.
        const int column = c.width / 2;
        // Levels are stored row by row. Amplitude 0.5 is 20*log10(0.5) = -6.02 dB; the tolerance
        // leaves room for a tone between two bins, as 1000 Hz falls at bin 46.4 of a 2048-sample
        // window.
        EXPECT_NEAR(picture.levels[static_cast<std::size_t>(band) * c.width + column], -6.0, 2.0);
    }
}

TEST(SpectrogramExport, Refusals) {
    const TTestFolder folder("cli_spectrogram_refusals");
    const fs::path script = folder.Path() / "tone.tnd";
    WriteFile(script, kScript);
    const std::string png = (folder.Path() / "x.png").string();
    struct Case {
        std::string args;
        int status;
    };
    // Malformed arguments end with 64; well-formed requests that fail on the signal or the file
    // end with 3.
    const Case cases[] = {
        {"--spectrogram nosuch=" + png, 3},       // no such signal
        {"--spectrogram c=" + png, 3},            // a spectrum
        {"--spectrogram s=" + png + ":0x10", 64}, // no size
        {"--spectrogram s=" + folder.Path().string() + "/x.jpg", 64},
        {"--spectrogram s", 64},
        {"--spectrogram-window 1000 --spectrogram s=" + png, 64},
        {"--spectrogram s=" + folder.Path().string() + "/missing/x.png", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(RunTondra(c.args + " " + script.string()), c.status);
        EXPECT_FALSE(fs::exists(png));
    }
}

} // namespace
