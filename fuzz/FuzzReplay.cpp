// The main of the fuzz targets in the plain build, in place of libFuzzer's:
// runs the target on each file it is given, a folder standing for every
// file in it. So every target compiles and links with the rest of the
// tree, with gcc and without clang, and an input found by the fuzz build
// (a crash, a slow one, a corpus) replays under a debugger:
//
//     build/fuzz/fuzz_picture_decoders crash-0123abcd build/fuzz/corpus/fuzz_picture_decoders
//
// libFuzzer's options (-max_len=...) are taken and ignored. An input that
// fails ends the program as it does under libFuzzer: a trap or a crash.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Defined by the targets that set something up first (an application).
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

void runOn(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::printf("%s: %zu bytes\n", file.c_str(), bytes.size());
    std::fflush(stdout); // named before it runs, should it fail
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    int ran = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        if (argv[i][0] == '-')
            continue;
        if (!std::filesystem::is_directory(path)) {
            runOn(path);
            ++ran;
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            if (entry.is_regular_file()) {
                runOn(entry.path());
                ++ran;
            }
        }
    }
    std::printf("%d inputs ran\n", ran);
    return 0;
}
