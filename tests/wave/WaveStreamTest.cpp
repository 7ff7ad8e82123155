// Audio files that cannot be read at an offset: a FIFO's content read to
// its end whatever the format, a FIFO without a writer waited for until a
// stop ends the wait, and bytes in memory read as the file they hold.
#include "WaveTestSupport.h"

#include "platform/RunControl.h"
#include "signal/Block.h"
#include "wave/WaveReader.h"
#include "wave/WaveTransfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

using namespace std::chrono_literals;

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<double> ValuesOf(const Block& b) {
    return {b.Data(), b.Data() + b.GetSize()};
}

// Every file of tests/wave/data through a FIFO, written slowly by another
// thread, reads as the file itself does; the FLAC file needs seeking to open.
TEST_F(WaveTest, AFifoReadsAsTheFileItCarries) {
    Block flac(100000);
    for (int k = 0; k < flac.GetSize(); ++k)
        flac.Data()[k] = k % 300 - 150;
    flac.Interval() = 1.0 / 8000;
    ASSERT_EQ(WriteWaveBlock(flac, TempPath("x.flac"),
                             {WaveContainer::Flac, WaveSampleFormat::Pcm24, false}),
              "");
    for (const std::string& file :
         {TempPath("x.flac"), Fixture("s24_stereo.wav"), Fixture("u8_mono.wav")}) {
        SCOPED_TRACE(file);
        const std::string fifo = TempPath("fifo");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const std::string bytes = Bytes(file);
        std::thread writer([&] {
            const int fd = open(fifo.c_str(), O_WRONLY);
            for (size_t done = 0; done < bytes.size(); done += 1000) {
                std::this_thread::sleep_for(done == 0 ? 50ms : 0ms);
                EXPECT_GT(
                    write(fd, bytes.data() + done, std::min<size_t>(1000, bytes.size() - done)), 0);
            }
            close(fd);
        });
        Block fromFifo;
        const bool read = ImportWaveFile(fifo, fromFifo);
        writer.join();
        unlink(fifo.c_str());
        ASSERT_TRUE(read) << (ui.messages.empty() ? "" : ui.messages[0]);
        Block fromFile;
        ASSERT_TRUE(ImportWaveFile(file, fromFile));
        EXPECT_EQ(ValuesOf(fromFifo), ValuesOf(fromFile));
        EXPECT_GT(fromFifo.GetSize(), 1);
        EXPECT_EQ(fromFifo.Interval(), fromFile.Interval());

        WaveReader reader;
        reader.OpenBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                         "memory");
        EXPECT_EQ(reader.Channels(), ReadWaveFrames(file).channels);
        EXPECT_TRUE(ui.messages.empty());
    }
}

// A FIFO that no program writes: a stop ends the wait within milliseconds
// and leaves the block as it was.
TEST_F(WaveTest, AStopEndsTheWaitForAFifosWriter) {
    const std::string fifo = TempPath("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    TRunControl control;
    Block block(3);
    std::thread stopper([&] {
        std::this_thread::sleep_for(100ms);
        control.RequestStop();
    });
    EXPECT_THROW(ReadWaveBlock(fifo, block, &control), RunStopped);
    stopper.join();
    EXPECT_EQ(block.GetSize(), 3);
}

} // namespace
