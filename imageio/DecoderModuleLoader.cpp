// Opening the decoder module (DecoderModule.h) once, on first use, from a
// path fixed by where the running program is: beside the executable (the
// build tree), else TAMVERO_DECODER_MODULE_DIR relative to it (the installed
// layout, bin/ to lib/<triplet>/tamvero/). Never from an environment
// variable, the library search path or the current folder: whoever can
// write there does not get code into the program.
#include "DecoderModule.h"

#include "TamveroVersion.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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

// Closes a descriptor at the end of its scope.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// All of [offset, offset + length) of the file, or false.
bool ReadFully(int fd, std::uint64_t offset, void* out, std::size_t length)
{
    auto* bytes = static_cast<char*>(out);
    while (length > 0) {
        const ssize_t got = ::pread(fd, bytes, length, static_cast<off_t>(offset));
        if (got <= 0)
            return false;
        bytes += got;
        length -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

bool Within(std::uint64_t offset, std::uint64_t length, std::uint64_t size)
{
    return offset <= size && length <= size - offset;
}

// Whether a file or folder may hold code the program runs: owned by root or
// by the program's owner, and writable by nobody else, as the dynamic
// loader trusts its own folders. Otherwise the reason.
std::string Untrusted(const struct stat& status, uid_t programOwner)
{
    if (status.st_uid != 0 && status.st_uid != programOwner)
        return "owned by neither root nor the program's owner";
    if (status.st_mode & S_IWOTH)
        return "writable by others";
    return {};
}

// The checks before the dynamic loader maps the module, which runs its
// constructors and, on a file shorter than its segments, dies of SIGBUS:
// a regular file the program may trust in a folder it may trust, an ELF
// shared library of the program's own kind whose every segment and section
// lies inside the file, with the module's entry among its dynamic symbols.
// Empty when it passes, else why not.
std::string CheckModule(const std::string& path)
{
    struct stat program {};
    if (::stat("/proc/self/exe", &program) != 0)
        return std::string("/proc/self/exe: ") + std::strerror(errno);
    const std::string folder = path.substr(0, path.rfind('/'));
    struct stat folderStatus {};
    if (::stat(folder.c_str(), &folderStatus) == 0) {
        const std::string why = Untrusted(folderStatus, program.st_uid);
        if (!why.empty())
            return folder + ": " + why;
    }
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0)
        return path + ": " + std::strerror(errno);
    struct stat status {};
    if (::fstat(file.fd, &status) != 0)
        return path + ": " + std::strerror(errno);
    if (!S_ISREG(status.st_mode))
        return path + ": not a regular file";
    if (const std::string why = Untrusted(status, program.st_uid); !why.empty())
        return path + ": " + why;
    const auto size = static_cast<std::uint64_t>(status.st_size);

    using Header = Elf64_Ehdr;
    Header own{};
    Header header{};
    const Descriptor self{::open("/proc/self/exe", O_RDONLY | O_CLOEXEC)};
    if (self.fd < 0 || !ReadFully(self.fd, 0, &own, sizeof own))
        return std::string("/proc/self/exe: ") + std::strerror(errno);
    const std::size_t head = static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof header));
    if (!ReadFully(file.fd, 0, &header, head))
        return path + ": the file is cut short";
    if (head < SELFMAG || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return path + ": not a shared library for this program";
    if (head < sizeof header)
        return path + ": the file is cut short";
    if (header.e_ident[EI_CLASS] != own.e_ident[EI_CLASS] ||
        header.e_ident[EI_DATA] != own.e_ident[EI_DATA] || header.e_machine != own.e_machine ||
        header.e_type != ET_DYN || header.e_phentsize != sizeof(Elf64_Phdr) ||
        header.e_shentsize != sizeof(Elf64_Shdr))
        return path + ": not a shared library for this program";
    if (!Within(header.e_phoff, std::uint64_t{header.e_phnum} * sizeof(Elf64_Phdr), size) ||
        !Within(header.e_shoff, std::uint64_t{header.e_shnum} * sizeof(Elf64_Shdr), size))
        return path + ": the file is cut short";
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        if (!ReadFully(file.fd, header.e_phoff + i * sizeof segment, &segment, sizeof segment))
            return path + ": the file is cut short";
        if (!Within(segment.p_offset, segment.p_filesz, size))
            return path + ": the file is cut short";
    }
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!sections.empty() &&
        !ReadFully(file.fd, header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr)))
        return path + ": the file is cut short";
    for (const Elf64_Shdr& section : sections)
        if (section.sh_type != SHT_NOBITS && !Within(section.sh_offset, section.sh_size, size))
            return path + ": the file is cut short";
    // The entry among the dynamic symbols, by name.
    for (const Elf64_Shdr& symbols : sections) {
        if (symbols.sh_type != SHT_DYNSYM || symbols.sh_link >= sections.size() ||
            symbols.sh_entsize != sizeof(Elf64_Sym))
            continue;
        const Elf64_Shdr& names = sections[symbols.sh_link];
        std::vector<char> text(names.sh_size);
        if (!ReadFully(file.fd, names.sh_offset, text.data(), text.size()))
            return path + ": the file is cut short";
        for (std::uint64_t at = 0; at + sizeof(Elf64_Sym) <= symbols.sh_size;
             at += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol{};
            if (!ReadFully(file.fd, symbols.sh_offset + at, &symbol, sizeof symbol))
                return path + ": the file is cut short";
            const std::size_t entry = std::strlen(kDecoderModuleEntry);
            if (symbol.st_name < text.size() && text.size() - symbol.st_name > entry &&
                std::memcmp(text.data() + symbol.st_name, kDecoderModuleEntry, entry + 1) == 0 &&
                symbol.st_shndx != SHN_UNDEF)
                return {};
        }
    }
    return path + ": not the decoders of this version of Tamvero";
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
    if (Exists(path)) {
        result.why = CheckModule(path);
        if (!result.why.empty())
            return result;
    }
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
