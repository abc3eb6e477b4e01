// Runs a fuzz driver once over every file of its corpus folders, without the fuzzing engine, so the
// corpus and every input that once broke the program stay an ordinary test.
// Usage: <driver>_replay [FOLDER_OR_FILE...]; without arguments the folders it was built with.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

std::vector<std::string> DefaultPaths()
{
    std::vector<std::string> paths;
#ifdef BRISORA_FUZZ_CORPUS
    paths.push_back(BRISORA_FUZZ_CORPUS);
#endif
    return paths;
}

bool RunFile(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The engine hands over a copy of exactly the input's size; so does this.
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    std::fprintf(stderr, "running %s (%zu bytes)\n", file.c_str(), data.size());
    LLVMFuzzerTestOneInput(data.data(), data.size());
    return true;
}

#ifdef BRISORA_FUZZ_DEEP_INPUTS
// Nesting far beyond the document's limit, built here rather than kept as large files.
std::vector<std::string> DeepInputs()
{
    const size_t depth = 200000;
    std::vector<std::string> inputs;
    // First byte 1: the body is read as UTF-8 (it is plain ASCII anyway).
    inputs.push_back("\x01" + std::string(depth, '['));
    inputs.push_back("\x01" + std::string(depth, '[') + std::string(depth, ']'));
    std::string objects = "\x01";
    for (size_t i = 0; i < depth / 8; ++i)
        objects += "{\"cod\":";
    objects += "1";
    objects += std::string(depth / 8, '}');
    inputs.push_back(objects);
    // Exactly at the limit and one past it.
    inputs.push_back("\x01" + std::string(512, '[') + std::string(512, ']'));
    inputs.push_back("\x01" + std::string(513, '[') + std::string(513, ']'));
    inputs.push_back("\x01{\"list\":" + std::string(511, '[') + std::string(511, ']') + "}");
    return inputs;
}
#endif

} // namespace

int main(int argc, char **argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::string> paths(argv + 1, argv + argc);
    if (paths.empty())
        paths = DefaultPaths();
    size_t count = 0;
    for (const std::string &path : paths) {
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            std::vector<std::filesystem::path> files;
            for (const auto &entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const auto &file : files)
                count += RunFile(file) ? 1 : 0;
        } else if (std::filesystem::is_regular_file(path, error)) {
            count += RunFile(path) ? 1 : 0;
        } else {
            std::fprintf(stderr, "no such corpus: %s\n", path.c_str());
            return 1;
        }
    }
#ifdef BRISORA_FUZZ_DEEP_INPUTS
    for (const std::string &input : DeepInputs()) {
        std::fprintf(stderr, "running a nesting of %zu bytes\n", input.size());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.data()), input.size());
        ++count;
    }
#endif
    std::printf("%zu inputs ran without a finding\n", count);
    // A corpus that went missing must not pass silently.
    return count > 0 ? 0 : 1;
}
