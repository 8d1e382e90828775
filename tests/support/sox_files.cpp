/*
 * Helpers that make and inspect audio test files through the sox command line: a self-removing
 * temporary folder, command runners, byte reading and writing, 16-bit little-endian packing, a
 * RIFF chunk finder and a deterministic signal. EncodeWithSox ties them together: it writes
 * samples as raw bytes into a TempFolder, has sox encode them into a WAVE file and decode that
 * back to raw, then takes the fmt and data chunks from the WAVE and the samples from the raw file,
 * all removed with the folder on return.
 */
#include "tests/support/sox_files.h"

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

TempFolder::TempFolder() {
    // Process id plus a counter shared by every thread keeps names distinct across concurrent test
    // processes and across folders made in one process.
    static std::atomic<int> counter{0};
    path = std::filesystem::temp_directory_path() /
           ("tambrel_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(path);
}

TempFolder::~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

bool RunSox(const std::string& arguments) {
    const std::string command = "sox -V1 -D " + arguments + " 2>&1";
    // Zero from std::system means both the shell and sox exited successfully.
    return std::system(command.c_str()) == 0;
}

std::string CommandOutput(const std::string& command) {
    std::string output;
    // stderr joins the pipe, so the output holds both streams in the order they were written.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return "could not run: " + command;
    }
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, got);
    }
    ::pclose(pipe);
    return output;
}

std::string SoxReadMessages(const std::string& path) {
    // The subshell discards the header listing's stdout and decodes to sox's null output, so only
    // messages remain, from both commands.
    return CommandOutput("(sox --i " + path + " >/dev/null; sox " + path + " -n)");
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads every byte unformatted; a file that cannot be opened gives an empty vector.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> Int16Bytes(const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(samples.size() * 2);
    for (std::int16_t s : samples) {
        bytes.push_back(static_cast<std::uint8_t>(s & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
    }
    return bytes;
}

std::vector<std::int16_t> Int16Samples(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Low byte first: 0x34 then 0x12 gives 0x1234; an odd last byte is dropped by the halved
        // size.
        samples[i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return samples;
}

std::vector<std::uint8_t> RiffChunkBody(const std::vector<std::uint8_t>& file, const char* id) {
    // Chunks start after the 12-byte RIFF header.
    std::size_t pos = 12;
    while (pos + 8 <= file.size()) {
        // The top byte is widened to 32 bits before shifting by 24, so the shift cannot overflow
        // an int.
        const std::uint32_t size = file[pos + 4] | (file[pos + 5] << 8) | (file[pos + 6] << 16) |
                                   (std::uint32_t{file[pos + 7]} << 24);
        const std::size_t body = pos + 8;
        // A chunk whose declared size runs past the file is cut at the file's end.
        const std::size_t end = std::min<std::size_t>(body + size, file.size());
        if (std::memcmp(file.data() + pos, id, 4) == 0) {
            return std::vector<std::uint8_t>(file.begin() + static_cast<long>(body),
                                             file.begin() + static_cast<long>(end));
        }
        // Odd chunks carry one pad byte: a 3-byte chunk at 12 puts the next at 12 + 8 + 3 + 1 =
        // 24.
        pos = body + size + (size & 1);
    }
    return {};
}

std::vector<std::int16_t> TestSignal(int frames, int channels) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * channels);
    // A fixed seed for the linear congruential step, so every call gives the same samples.
    std::uint32_t noise = 12345;
    for (int f = 0; f < frames; ++f) {
        for (int ch = 0; ch < channels; ++ch) {
            noise = noise * 1664525u + 1013904223u;
            // Time at 8000 Hz, the rate EncodeWithSox declares for the raw input.
            const double t = f / 8000.0;
            const double tone = std::sin(2 * M_PI * (220.0 + 110.0 * ch) * t) +
                                0.3 * std::sin(2 * M_PI * 3100.0 * t);
            const double jitter = static_cast<double>(noise >> 16) / 65536.0 - 0.5;
            // Each phase lasts 1500 frames: frames 0 to 1499 quiet, 1500 to 2999 normal, and so
            // on, repeating every 6000.
            const int phase = (f / 1500) % 4; // quiet, normal, silent, clipping
            const double gain = phase == 0   ? 300.0
                                : phase == 1 ? 12000.0
                                : phase == 2 ? 0.0
                                             : 60000.0;
            const double v = gain * (tone + 0.2 * jitter);
            // Gain 60000 exceeds the 16-bit range, so that phase is clamped at -32768 and 32767
            // and clips.
            samples[static_cast<std::size_t>(f) * channels + ch] =
                static_cast<std::int16_t>(std::lround(std::fmax(-32768.0, std::fmin(32767.0, v))));
        }
    }
    return samples;
}

SoxEncoded EncodeWithSox(const std::vector<std::int16_t>& samples, int channels,
                         const std::string& encoding) {
    TempFolder folder;
    SoxEncoded result;
    WriteFileBytes(folder.Path("in.raw"), Int16Bytes(samples));
    const std::string wav = folder.Path("encoded.wav");
    // First raw to WAVE in the requested encoding, then WAVE back to raw 16-bit, sox's own
    // decoding; if either fails, ok stays false.
    if (!RunSox("-t raw -r 8000 -e signed-integer -b 16 -c " + std::to_string(channels) + " " +
                folder.Path("in.raw") + " -e " + encoding + " " + wav) ||
        !RunSox(wav + " -t raw -e signed-integer -b 16 " + folder.Path("out.raw"))) {
        return result;
    }
    const auto file = ReadFileBytes(wav);
    result.fmt = RiffChunkBody(file, "fmt ");
    result.data = RiffChunkBody(file, "data");
    result.decoded = Int16Samples(ReadFileBytes(folder.Path("out.raw")));
    // ok requires both chunks; an empty decoding alone does not clear it.
    result.ok = !result.fmt.empty() && !result.data.empty();
    return result;
}
