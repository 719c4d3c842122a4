// Opening the decoder module (DecoderModule.h) once, on first use, from a
// path fixed by where the running program is: beside the executable (the
// build tree), else TAMVERO_DECODER_MODULE_DIR relative to it (the installed
// layout, bin/ to lib/<triplet>/tamvero/). Never from an environment
// variable, the library search path or the current folder: whoever can
// write there does not get code into the program.
#include "DecoderModule.h"

#include "TamveroVersion.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tamvero {

namespace {

// The running executable's folder, from the kernel's own link; empty when
// it cannot be read.
std::string ExecutableFolder()
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        if (static_cast<std::size_t>(length) < buffer.size()) {
            std::string path(buffer.data(), static_cast<std::size_t>(length));
            return path.substr(0, path.rfind('/'));
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool Exists(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

struct Loaded {
    const DecoderModuleTable* table = nullptr;
    std::string why;
};

Loaded Load()
{
    Loaded result;
    const std::string folder = ExecutableFolder();
    if (folder.empty()) {
        result.why = std::string("/proc/self/exe: ") + std::strerror(errno);
        return result;
    }
    const std::string beside = folder + "/" TAMVERO_DECODER_MODULE_FILE;
    // The folder is the real one (the kernel's link has no symbolic links
    // left), so its parents can be taken off by name: "/usr/bin" and
    // "../lib/tamvero" make "/usr/lib/tamvero".
    std::string base = folder;
    std::string_view relative = TAMVERO_DECODER_MODULE_DIR;
    while (relative.starts_with("../") && base.rfind('/') != std::string::npos) {
        base.erase(base.rfind('/'));
        relative.remove_prefix(3);
    }
    const std::string installed =
        base + "/" + std::string(relative) + "/" TAMVERO_DECODER_MODULE_FILE;
    const std::string& path = Exists(beside) ? beside : installed;
    // Kept open for the program's life: the decoders' code must stay mapped.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* error = ::dlerror();
        result.why = error ? error : path;
        return result;
    }
    void* entry = ::dlsym(module, kDecoderModuleEntry);
    const DecoderModuleTable* table =
        entry ? reinterpret_cast<DecoderModuleEntry>(entry)() : nullptr;
    if (!table || table->abi != kDecoderModuleAbi ||
        std::strcmp(table->version, TAMVERO_VERSION) != 0) {
        result.why = path + ": not the decoders of this version of Tamvero";
        return result;
    }
    result.table = table;
    return result;
}

}  // namespace

const DecoderModuleTable* LibraryDecoders(const char** why)
{
    static const Loaded loaded = Load();  // once, also for threads that race to it
    if (why)
        *why = loaded.table ? nullptr : loaded.why.c_str();
    return loaded.table;
}

}  // namespace tamvero
